// Reading replies: the sender, the approval markers, the points key, the survey lines and scores, and
// replies as common mail programs write them, each decoded by the mail engine first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "notify/replies/reply_text.h"
#include "transport/mail_operations.h"
#include "transport/message_reader.h"
#include "transport/see_engine.h"

namespace notify::replies {
namespace {

TEST(ReplySender, ReadsTheAddressOfTheOneFromHeaderLine) {
  struct Case {
    const char* text;
    const char* sender;  // "" when the message is ignored.
  };
  const Case kCases[] = {
      {"FROM: JEFE@HOTEL.TEST\nSUBJECT: X\n\nBODY", "jefe@hotel.test"},
      // A display name in quotes, itself holding angle brackets and an address, is dropped whole.
      {"FROM: \"PEREZ <OTRO@X.TEST>\" <JEFE@HOTEL.TEST>\n\nBODY", "jefe@hotel.test"},
      // A bare name before the angle brackets.
      {"FROM: JUAN PEREZ <JEFE@HOTEL.TEST>\n\n", "jefe@hotel.test"},
      // No From line: ignored, even when a quoted mail in the body has one.
      {"SUBJECT: X\n\nFROM: OTRO@HOTEL.TEST", ""},
      // Two From lines: nobody can tell who asks.
      {"FROM: A@HOTEL.TEST\nFROM: B@HOTEL.TEST\n\n", ""},
      // The From of a quoted mail below the answer is not the sender.
      {"FROM: JEFE@HOTEL.TEST\n\n> FROM: NOTIFICA@HOTEL.TEST", "jefe@hotel.test"},
      // An empty From.
      {"FROM: \n\n", ""},
      // A From with only a display name.
      {"FROM: \"PEREZ\"\n\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto sender = sender_of(c.text);
    EXPECT_EQ(sender.value_or(""), c.sender);
  }
}

TEST(ReplyMarkers, ReadsKeywordBlankValueBeforeTheLineBreakTag) {
  struct Case {
    const char* keyword;
    const char* text;
    const char* value;
  };
  const Case kCases[] = {
      {"MONITOR", "MONITOR JEFE@HOTEL.TEST<BR>\n", "JEFE@HOTEL.TEST"},
      // A colon straight after the keyword: the blank does not follow it, so the word stays in front.
      {"MONITOR", "MONITOR: JEFE@HOTEL.TEST<BR>\n", "MONITOR JEFE@HOTEL.TEST"},
      // Colons anywhere else are dropped.
      {"NUMREF", "NUMREF OC:0001<BR>", "OC0001"},
      // A value without "<BR" reads empty.
      {"NUMREF", "NUMREF OC-0001\n", ""},
      {"NUMREF", "NUMREF <BR>", ""},
      // Every marker of an HTML reply on one line.
      {"CODETAP1", "<P>CHECKSUM AB<BR>MONITOR J@H.TEST<BR>NUMREF 7<BR>CODETAP1 E002<BR>STATUS 1<BR></P>", "E002"},
      // The first occurrence counts when a marker is repeated.
      {"STATUS", "STATUS 1<BR>\nSTATUS 0<BR>", "1"},
      // Absent.
      {"STATUS", "NOTHING HERE", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(marker_value(c.keyword, c.text), c.value);
  }
}

TEST(ReplyMarkers, CheckForValidGivesTheWholeLineWithoutLineEnds) {
  const ValidLine found = CHECK_FOR_VALID("POINTS", "FROM: A@B.TEST\r\n\r\nX POINTS: ABC123\r\nY");
  EXPECT_EQ(found.length, 16);
  EXPECT_EQ(found.line, "X POINTS: ABC123");
  EXPECT_EQ(CHECK_FOR_VALID("FORECAST", "NOTHING").length, 0);
  EXPECT_EQ(points_key("POINTS: ABC123\n").value_or("<none>"), "ABC123");
  EXPECT_EQ(points_key("POINTS\n").value_or("<none>"), "");
  EXPECT_FALSE(points_key("NOTHING").has_value());
}

TEST(SurveyReading, SplitsTheBodyIntoKeyedLines) {
  const std::vector<SurveyLine> lines =
      survey_lines("<HTML><STYLE>P{}</STYLE><BODY><B>XNEGOCIO HOTEL1<BR/>Q1 1,4<BR/>\nQ1_OBS MUY BIEN<BR/>FLAG<BR/>  </BODY>");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].key, "XNEGOCIO ");
  EXPECT_EQ(lines[0].value, "HOTEL1");
  EXPECT_EQ(lines[1].value, "1,4");
  EXPECT_EQ(lines[2].key, "Q1_OBS ");
  EXPECT_EQ(lines[2].value, "MUY BIEN");
  EXPECT_EQ(lines[3].key, "FLAG");
  EXPECT_EQ(lines[3].value, "");
  EXPECT_EQ(FIND_DATO_ENCUESTA(lines, "XNEGOCIO"), "HOTEL1");
  EXPECT_EQ(FIND_DATO_ENCUESTA(lines, "XROOM"), "");
  // No <BODY>, or a body without a line break: no lines.
  EXPECT_TRUE(survey_lines("Q1 1<BR/>Q2 2<BR/>").empty());
  EXPECT_TRUE(survey_lines("<BODY>Q1 1</BODY>").empty());
  // Text after the last break counts when it is not blank.
  EXPECT_EQ(survey_lines("<BODY>Q1 1<BR/>Q2 2</BODY>").size(), 2u);
}

TEST(SurveyReading, ScoresAnswersByTheirPlaceAmongTheOptions) {
  struct Case {
    const char* answer;
    double score;
    const char* description;
  };
  // Weight 10, four options.
  const Case kCases[] = {
      {"1", 10, " [EXCELENTE]"},                  // The first option earns the whole weight.
      {"4", 2.5, " [MALO]"},                      // The last one weight / n.
      {"1,4", 5, " [EXCELENTE] [MALO]"},          // Several: weight / n each.
      {"999", 0, ""},                             // Beyond the options: nothing chosen.
      {"-1", 0, ""},                              // Below them too.
      {"", 0, ""},
      {"X", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    const AnswerInfo info = GET_INFO_RESPUESTA("[EXCELENTE][BUENO] [REGULAR][MALO]", c.answer);
    ASSERT_EQ(info.options.size(), 4u);
    EXPECT_DOUBLE_EQ(answer_score(10, 4, info.chosen), c.score);
    EXPECT_EQ(info.description, c.description);
  }
  EXPECT_DOUBLE_EQ(answer_score(10, 0, {}), 0);
}

TEST(SurveyReading, RulesFireOnACommonAnswerNumber) {
  EXPECT_TRUE(DO_MATCH({"1", "4"}, GET_VECTOR(" 3, 4 ")));
  EXPECT_FALSE(DO_MATCH({"1"}, GET_VECTOR("2,3")));
  EXPECT_EQ(GET_VECTOR("a, b ,c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(address_listed("a@x.test, Jefe@Hotel.test", "jefe@hotel.test"));
  EXPECT_FALSE(address_listed("a@x.test", "b@x.test"));
  EXPECT_FALSE(address_listed("", ""));
}

// Replies as mail programs send them: raw message in, the markers the approval reader sees out.
class MailProgramReplies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static transport::SeeEngine engine;
    engine.seeAttach(1, transport::kSeeAttachValue);
  }
  static std::string read(const std::string& raw) {
    const auto text = transport::read_message_text(raw);
    EXPECT_TRUE(text) << (text ? "" : text.error().text);
    return text ? data::UPPER(*text) : "";
  }
};

constexpr const char* kMarkers = "CHECKSUM 3F1A<BR>\r\nMONITOR jefe@hotel.test<BR>\r\nNUMREF C-1001<BR>\r\n"
                                 "CODETAP1 E002<BR>\r\nSTATUS 1<BR>\r\n";

TEST_F(MailProgramReplies, EachEncodingGivesTheSameMarkers) {
  const std::string style(20000, ' ');
  struct Case {
    const char* name;
    std::string raw;
  };
  const std::vector<Case> cases = {
      {"quoted-printable",
       "From: Jefe <jefe@hotel.test>\r\nSubject: Re\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n\r\nCHECKSUM 3F1A<BR>\r\nMONITOR jefe=40hotel.test<BR>\r\n"
       "NUMREF C-10=\r\n01<BR>\r\nCODETAP1 E002<BR>\r\nSTATUS 1<BR>\r\n"},
      {"base64",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\n"
       "Q0hFQ0tTVU0gM0YxQTxCUj4NCk1PTklUT1IgamVmZUBob3RlbC50ZXN0PEJSPg0KTlVNUkVGIEMt\r\n"
       "MTAwMTxCUj4NCkNPREVUQVAxIEUwMDI8QlI+DQpTVEFUVVMgMTxCUj4NCg==\r\n"},
      {"HTML only, long style sheet",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
       "<html><head><style>" + style + "p{margin:0}</style></head><body><div>CHECKSUM 3F1A&lt;BR&gt;</div>"
       "<div>MONITOR jefe@hotel.test<br></div><div>NUMREF C-1001<br></div><div>CODETAP1 E002<br></div>"
       "<div>STATUS 1<br></div></body></html>\r\n"},
      {"multipart/alternative, text first",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
       "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(kMarkers) +
       "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>CHECKSUM 0000<br>STATUS 0<br></p>\r\n--b1--\r\n"},
      {"Windows-1252",
       "From: =?windows-1252?Q?Jos=E9?= <jefe@hotel.test>\r\nMIME-Version: 1.0\r\n"
       "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
       "Gracias \x93jefe\x94, aprobado.\r\n" + std::string(kMarkers)},
      {"ISO-8859-1",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
       "Content-Transfer-Encoding: 8bit\r\n\r\nAutorizaci\xf3n concedida.\r\n" + std::string(kMarkers)},
      {"a charset nobody knows",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=x-nobody-knows\r\n\r\n"
       "Ol\xe1\r\n" + std::string(kMarkers)},
      {"the approval mail quoted below the answer",
       "From: jefe@hotel.test\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
           std::string(kMarkers) +
           "\r\nOn Monday Notificaciones wrote:\r\n> From: notifica@hotel.test\r\n> MONITOR otro@hotel.test<BR>\r\n"
           "> <a href=\"mailto:r@h?body=CHECKSUM%200000%3CBR%3E\">Aprobar</a>\r\n"},
      {"not MIME at all",
       "From: jefe@hotel.test\r\n\r\n" + std::string(kMarkers)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = read(c.raw);
    EXPECT_EQ(sender_of(text).value_or("<none>"), "jefe@hotel.test");
    EXPECT_EQ(marker_value("CHECKSUM", text), "3F1A");
    EXPECT_EQ(data::LOWER(marker_value("MONITOR", text)), "jefe@hotel.test");
    EXPECT_EQ(marker_value("NUMREF", text), "C-1001");
    EXPECT_EQ(marker_value("CODETAP1", text), "E002");
    EXPECT_EQ(marker_value("STATUS", text), "1");
  }
}

}  // namespace
}  // namespace notify::replies
