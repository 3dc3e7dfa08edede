/*
 * Tests read_message_text, which turns a raw message into UTF-8 text: From, To, Cc and Subject
 * lines with encoded words and raw 8-bit bytes decoded, a blank line, then the text of the body
 * parts. Transfer encodings are undone, charsets converted and line ends made "\n". Tables of
 * messages are checked either for pieces that must appear in order and pieces that must not, or
 * for exact header lines. Further tests read back messages made by build_message, feed malformed
 * and oversized input that must end in valid text or a protocol error, and cover the text_encoding
 * helpers. Every text the reader returns must be valid UTF-8.
 */
#include "transport/message_reader.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/engine_codes.h"
#include "transport/message_builder.h"
#include "transport/text_encoding.h"

namespace transport {
namespace {

// GMime is started once per suite, before any message is read.
class MessageReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_mime_init(); }
};

// Lets the tables be written with "\n"; each "\n" becomes "\r\n", so "a\nb" gives "a\r\nb".
std::string crlf(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += "\r\n";
    else out.push_back(c);
  }
  return out;
}

// One message for the table test, with what its text must and must not contain.
struct Row {
  const char* what;
  std::string raw;
  std::vector<std::string> present;  // Pieces the text must hold, in this order.
  std::vector<std::string> absent;   // Pieces it must not hold.
};

TEST_F(MessageReader, RowsOfRawMessagesGiveTheTextTheRepliesAreReadFrom) {
  // Rows cover line ends, display names written in quotes, quoted-printable and base64 bodies,
  // charset labels and fallbacks, encoded headers, the order of alternative parts, HTML entities,
  // parts that add no text, broken boundaries, a 100 kB header, and NUL and bare CR bytes.
  const std::vector<Row> rows = {
      {"plain reply: headers then body, line feeds only",
       crlf("From: Ana <ana@hotel.com>\nTo: aprob@hotel.com\nSubject: RE: Compra\n\nMONITOR ana@hotel.com<BR>\nSTATUS 1<BR>\n"),
       {"From: \"Ana\" <ana@hotel.com>\n", "To: aprob@hotel.com\n", "Subject: RE: Compra\n\n",
        "MONITOR ana@hotel.com<BR>\nSTATUS 1<BR>\n"},
       {"\r"}},
      {"sender without a display name is the bare address",
       "From: ana@hotel.com\r\nSubject: x\r\n\r\nFORECAST\r\n",
       {"From: ana@hotel.com\n", "FORECAST"},
       {"<ana"}},
      {"quoted-printable UTF-8 body is decoded",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Se=C3=B1or P=C3=A9rez, l=C3=ADnea muy larga que se parte con un corte suave =\naqu=C3=AD.\n"),
       {"Señor Pérez, línea muy larga que se parte con un corte suave aquí."},
       {"=C3"}},
      {"base64 body is decoded",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
            "UE9JTlRTIDEyMzQ1Cg==\n"),
       {"POINTS 12345"},
       {}},
      {"Windows-1252 body becomes UTF-8",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: 8bit\n\n") +
           "Compa\xf1\xed" "a \x80 100 \x93ok\x94\r\n",
       {"Compañía € 100 “ok”"},
       {}},
      {"ISO-8859-1 label is read as Windows-1252",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
            "Ma=F1ana =80\n"),
       {"Mañana €"},
       {}},
      {"bytes that are not the declared UTF-8 fall back to Windows-1252",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=utf-8\n\n") + "Jos\xe9\r\n",
       {"José"},
       {}},
      {"unknown charset keeps readable text",
       crlf("From: a@b.cc\nContent-Type: text/plain; charset=x-nonsense\n\nVENTAS hoy\n"),
       {"VENTAS hoy"},
       {}},
      {"RFC 2047 subject and name are decoded",
       crlf("From: =?iso-8859-1?q?Jos=E9_P=E9rez?= <jose@x.com>\nSubject: =?utf-8?b?UHJvbsOzc3RpY28=?=\n\nok\n"),
       {"From: \"José Pérez\" <jose@x.com>\n", "Subject: Pronóstico\n"},
       {"=?"}},
      {"alternative gives plain first, then HTML with tags, whatever the order sent",
       crlf("From: a@b.cc\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=XX\n\n--XX\n"
            "Content-Type: text/html; charset=utf-8\n\n<html><body>STATUS 1<br>\n</body></html>\n--XX\n"
            "Content-Type: text/plain; charset=utf-8\n\nSTATUS 1\n--XX--\n"),
       {"STATUS 1\n", "<html><body>STATUS 1<br>"},
       {}},
      {"an escaped <BR> typed into an HTML-only reply reads as the tag",
       crlf("From: a@b.cc\nContent-Type: text/html; charset=utf-8\n\n<p>MONITOR ana@x.com&lt;BR&gt;</p><p>Se&ntilde;or &#233;&#xE9;&amp;</p>\n"),
       {"MONITOR ana@x.com<BR></p>", "Señor éé&"},
       {"&lt;"}},
      {"attachments and images add nothing; text of a forwarded message does",
       crlf("From: a@b.cc\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\nmain text\n"
            "--B\nContent-Type: text/plain; name=a.txt\nContent-Disposition: attachment; filename=a.txt\n\nSECRET ATTACHMENT\n"
            "--B\nContent-Type: image/png\nContent-Transfer-Encoding: base64\n\niVBORw0KGgo=\n"
            "--B\nContent-Type: message/rfc822\n\nFrom: x@y.zz\nSubject: inner\n\nNUMREF 77\n--B--\n"),
       {"main text\n", "NUMREF 77\n"},
       {"SECRET ATTACHMENT", "iVBOR"}},
      {"missing closing boundary still yields the text",
       crlf("From: a@b.cc\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\nCHECKSUM 9\n"),
       {"CHECKSUM 9"},
       {}},
      {"multipart without a boundary keeps the headers",
       crlf("From: a@b.cc\nContent-Type: multipart/mixed\n\nloose text\n"),
       {"From: a@b.cc\n"},
       {}},
      {"a header line of 100 kB stays one line",
       "From: a@b.cc\r\nSubject: " + std::string(100 * 1024, 'S') + "\r\n\r\nbody\r\n",
       {"Subject: SSSS", "\n\nbody\n"},
       {}},
      {"NUL bytes and bare CR in the body are tamed",
       std::string("From: a@b.cc\r\n\r\nA\0B\rC\r\n", 23),
       {"AB\nC\n"},
       {std::string(1, '\0')}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto text = read_message_text(row.raw);
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_TRUE(is_valid_utf8(*text));
    // Each piece is searched for from the end of the previous match, which checks their order; a
    // missing piece leaves the position where it was, so later pieces are still checked.
    size_t at = 0;
    for (const std::string& piece : row.present) {
      const size_t found = text->find(piece, at);
      // Only the first 80 bytes of the piece and 400 of the text are printed, to keep failures
      // short.
      EXPECT_NE(found, std::string::npos) << "missing: " << piece.substr(0, 80) << "\nin: " << text->substr(0, 400);
      if (found != std::string::npos) at = found + piece.size();
    }
    // Absent pieces must not appear anywhere in the text, not only after the last match.
    for (const std::string& piece : row.absent) EXPECT_EQ(text->find(piece), std::string::npos) << piece;
  }
}

// The header lines of the text for a message whose header block is `headers`.
std::string header_lines_of(const std::string& headers) {
  // The blank line ends the header block and a short body follows, so the headers are read as a
  // whole message.
  auto text = read_message_text(headers + "\r\n\r\nbody\r\n");
  EXPECT_TRUE(text) << text.error().text;
  if (!text) return {};
  EXPECT_TRUE(is_valid_utf8(*text));
  // Keeps everything through the newline before the blank line; if "\n\n" is not found, npos + 1
  // wraps to 0 and the result is empty, which fails the comparison.
  return text->substr(0, text->find("\n\n") + 1);
}

// Each case gives a header block and the exact header lines it must read as, including runs of
// padded base64 words, the examples of RFC 2047, words that split one character between them, and
// raw bytes with no charset.
TEST_F(MessageReader, EncodedWordsAndRawBytesInHeadersReadAsMailClientsShowThem) {
  struct Case {
    const char* what;
    std::string headers;
    std::string expected;  // The header lines of the text.
  };
  const Case cases[] = {
      // Words after a base64 word ending in "=" padding were lost.
      {"padded base64 words of one charset", "Subject: A =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= Z",
       "Subject: A éé Z\n"},
      {"three padded words folded over lines", "Subject: =?utf-8?B?w6k=?=\r\n =?utf-8?B?w6k=?=\r\n\t=?utf-8?B?w6k=?=!",
       "Subject: ééé!\n"},
      {"display name of padded words", "From: =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= <a@b.cc>", "From: \"éé\" <a@b.cc>\n"},
      {"copy names of padded words", "To: =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= <a@b.cc>, c@d.ee\r\nCc: =?UTF-8?B?w7E=?= =?UTF-8?B?w7E=?= <f@g.hh>",
       "To: éé <a@b.cc>, c@d.ee\nCc: ññ <f@g.hh>\n"},
      // The cases of RFC 2047, section 8.
      {"a word in a comment", "Subject: (=?ISO-8859-1?Q?a?=)", "Subject: (a)\n"},
      {"a word beside text keeps the blank", "Subject: (=?ISO-8859-1?Q?a?= b)", "Subject: (a b)\n"},
      {"blanks between words go", "Subject: (=?ISO-8859-1?Q?a?=  \r\n    =?ISO-8859-1?Q?b?=)", "Subject: (ab)\n"},
      {"underscore is a blank", "Subject: (=?ISO-8859-1?Q?a_b?=)", "Subject: (a b)\n"},
      {"words of two charsets", "Subject: (=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)", "Subject: (a b)\n"},
      {"=5F is an underscore", "Subject: =?utf-8?Q?a=5Fb?=", "Subject: a_b\n"},
      // A character split across two words, as some clients write long subjects.
      {"UTF-8 character split across words", "Subject: =?UTF-8?B?w6k=?= =?UTF-8?B?w6k=?= =?UTF-8?B?ww==?= =?UTF-8?B?qQ==?=",
       "Subject: ééé\n"},
      {"lower-case encoding letters and a language", "Subject: =?utf-8*es?b?wqFTw60h?= =?utf-8?q?_=C2=BFya=3F?=",
       "Subject: ¡Sí! ¿ya?\n"},
      {"Latin-1 word read as Windows-1252", "Subject: =?iso-8859-1?Q?Precio_=80_5?=", "Subject: Precio € 5\n"},
      {"other charsets through the converter", "Subject: =?koi8-r?B?8NLJ18XU?= =?iso-8859-15?q?=A4?=",
       "Subject: Привет€\n"},
      {"unknown charset read as Windows-1252", "Subject: =?x-nonsense?Q?Ma=F1ana?=", "Subject: Mañana\n"},
      {"broken words stay as written", "Subject: =?utf-8?Q?sin fin =?utf-8?X?abc?= =??Q?x?=",
       "Subject: =?utf-8?Q?sin fin =?utf-8?X?abc?= =??Q?x?=\n"},
      {"a decoded comma stays in the name", "From: =?utf-8?Q?P=C3=A9rez=2C_Jos=C3=A9?= <jose@x.com>",
       "From: \"Pérez, José\" <jose@x.com>\n"},
      {"a word inside quotes", "From: \"=?utf-8?Q?Jos=C3=A9_=22Pepe=22?=\" <jose@x.com>",
       "From: \"José Pepe\" <jose@x.com>\n"},
      {"a name after a comment", "From: jose@x.com (=?utf-8?Q?Jos=C3=A9_=28JP=29?=)", "From: \"José (JP)\" <jose@x.com>\n"},
      // Raw 8-bit bytes without any charset.
      {"Windows-1252 quotes in a subject", "Subject: \x93urgente\x94 ma\xf1" "ana", "Subject: “urgente” mañana\n"},
      {"raw UTF-8 in a subject", "Subject: ma\xc3\xb1\x61na \xe2\x82\xac", "Subject: mañana €\n"},
      {"raw bytes beside an encoded word", "Subject: \x93hoy\x94 =?utf-8?B?w6k=?=", "Subject: “hoy” é\n"},
      {"Windows-1252 name", "From: Jos\xe9 P\xe9rez <jose@x.com>", "From: \"José Pérez\" <jose@x.com>\n"},
      {"raw UTF-8 name", "From: \"Jos\xc3\xa9\" <jose@x.com>", "From: \"José\" <jose@x.com>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(header_lines_of(c.headers), c.expected);
  }
}

// What the engine writes, the engine reads: long Spanish subjects and names become several
// encoded words, base64 or quoted-printable as GMime chooses.
TEST_F(MessageReader, TheEnginesOwnLongSpanishSubjectsReadBackWhole) {
  // Long subjects with many accented letters, so GMime must split them into several encoded words.
  const std::string subjects[] = {
      "Confirmación de reservación – Señora Núñez ¿pagó? ¡Sí! €",
      "Pronóstico de Ocupación del mes de Diciembre para el Hotel Añil y sus habitaciones dobles "
      "con vista al mar — ¿Está todo listo para la temporada alta? ¡Atención, gerencia!",
      "ÁÉÍÓÚ ÑÑÑÑ ¿¡ ÁÉÍÓÚ ÑÑÑÑ ¿¡ ÁÉÍÓÚ ÑÑÑÑ ¿¡ ÁÉÍÓÚ ÑÑÑÑ ¿¡ ÁÉÍÓÚ ÑÑÑÑ ¿¡ ÁÉÍÓÚ ÑÑÑÑ ¿¡",
      "Requisición 000123 aprobada: compra de sábanas, toallas y artículos de limpieza para el área de lavandería",
  };
  for (const std::string& subject : subjects) {
    SCOPED_TRACE(subject);
    OutgoingMail mail;
    // A long display name that holds a comma, which must come back as one quoted name.
    mail.from = "Gerencia de Reservaciones Hotel Añil, Señora Núñez <gerencia@hotel.com>";
    mail.to = {"<ana@x.com>"};
    mail.subject = subject;
    mail.body = "<p>hola</p>";
    auto raw = build_message(mail);
    ASSERT_TRUE(raw) << raw.error().text;
    // Checks that the subject really went out as encoded words, so reading it back tests the
    // decoding.
    ASSERT_NE(raw->find("=?"), std::string::npos);
    auto text = read_message_text(*raw);
    ASSERT_TRUE(text);
    // The subject must stand whole on one line, with a newline before and after it.
    EXPECT_NE(text->find("\nSubject: " + subject + "\n"), std::string::npos) << *text;
    // Position 0: the From line is the first line of the text.
    EXPECT_EQ(text->find("From: \"Gerencia de Reservaciones Hotel Añil, Señora Núñez\" <gerencia@hotel.com>\n"), 0u)
        << *text;
  }
}

// Each input must end either in valid UTF-8 text or in an error coded kProtocolError; a crash or
// any other code fails.
TEST_F(MessageReader, HostileStructuresEndWithoutCrashing) {
  // Builds 200 nested multipart levels: the part after "--b(n-1)" declares boundary bn, so depth 1
  // adds "--b0" with boundary b1, and text sits only inside b199.
  std::string nested = "From: a@b.cc\r\nContent-Type: multipart/mixed; boundary=b0\r\n\r\n";
  for (int depth = 1; depth < 200; ++depth) {
    nested += "--b" + std::to_string(depth - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" +
              std::to_string(depth) + "\r\n\r\n";
  }
  nested += "--b199\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
  std::string half_words;  // Headers full of beginnings of encoded words that never end.
  // 20000 repetitions of starts of encoded words, quotes and comments that never close.
  for (int i = 0; i < 20000; ++i) half_words += "=?utf-8?B?w6k= \"=?x(";
  // Also 1000 line feeds with no header, a charset quote that never closes before bytes that are
  // not UTF-8, addresses made of punctuation, and base64 with no valid characters.
  const std::vector<std::string> inputs = {
      nested,
      "From: " + half_words + "\r\nTo: " + half_words + "\r\nSubject: " + half_words + "\r\n\r\nx\r\n",
      std::string(1000, '\n'),
      "Content-Type: text/plain; charset=\"\r\n\r\n\xff\xfe\xfd",
      "From: <<<@>>>\r\nTo: ,,,;;;\"\r\n\r\n",
      "Content-Transfer-Encoding: base64\r\n\r\n!!!!====****",
  };
  for (const std::string& input : inputs) {
    auto text = read_message_text(input);
    if (text) EXPECT_TRUE(is_valid_utf8(*text));
    else EXPECT_EQ(text.error().code, kProtocolError);
  }
}

// About 20 MiB of base64 attachment after a short text part: the text must still be found, and the
// attachment must add nothing.
TEST_F(MessageReader, TwentyMegabyteAttachmentDoesNotHideTheText) {
  std::string raw = crlf("From: a@b.cc\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: text/plain\n\nSTATUS 0\n"
                         "--B\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n"
                         "Content-Disposition: attachment; filename=big.pdf\n\n");
  // 78 bytes per line: 76 letters plus CRLF.
  const std::string line = std::string(76, 'Q') + "\r\n";
  // Reserving once stops the string from being copied over and over as it grows to 20 MiB.
  raw.reserve(raw.size() + 20 * 1024 * 1024);
  while (raw.size() < 20u * 1024 * 1024) raw += line;
  raw += "--B--\r\n";
  auto text = read_message_text(raw);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("STATUS 0"), std::string::npos);
  // Under 1000 bytes: only headers and "STATUS 0", none of the attachment.
  EXPECT_LT(text->size(), 1000u);
}

// windows1252_to_utf8 maps 0x80 to the euro sign and the unassigned 0x81 to U+FFFD. is_valid_utf8
// rejects overlong forms and surrogates. utf8_prefix keeps at most n bytes, but only whole
// characters: in "añb" the ñ takes bytes 2 and 3, so n = 2 gives "a" and n = 3 gives "añ".
TEST(TextEncoding, Windows1252AndUtf8Prefix) {
  EXPECT_EQ(windows1252_to_utf8("\x80\x81\xe1"), "€\uFFFDá");
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));        // Overlong slash.
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));    // Surrogate.
  EXPECT_TRUE(is_valid_utf8("ñ€𝄞"));
  EXPECT_EQ(utf8_prefix("añb", 2), "a");           // Never cuts inside ñ.
  EXPECT_EQ(utf8_prefix("añb", 3), "añ");
}

}  // namespace
}  // namespace transport
