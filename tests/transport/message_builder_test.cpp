/*
 * Tests build_message, which turns an OutgoingMail into raw message text, by parsing that text
 * back with GMime and checking its headers and its tree of MIME parts. The fixture starts GMime
 * once per suite and owns a TempFolder where each test writes its body files, images and
 * attachments; a body that begins with "@" names such a file. parse and type_of read the result
 * back. Failures must come as an error with a code and the missing file's name, and leave the
 * files in place. The last test covers the helpers content_type_for and bare_address.
 */
#include "transport/message_builder.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include "transport/engine_codes.h"
#include "transport/gmime_handles.h"
#include "transport_fixtures.h"

namespace transport {
namespace {

using transport_test::TempFolder;

class MessageBuilder : public ::testing::Test {
 protected:
  // Static, so g_mime_init runs once, before the first test of the suite, and before any GMime
  // call that the tests or build_message make.
  static void SetUpTestSuite() { g_mime_init(); }

  // Wraps the text in a memory stream and hands it to a parser; the stream and parser handles are
  // released on return, while the returned handle owns the message and is empty when the parse
  // fails.
  GObjectPtr<GMimeMessage> parse(const std::string& raw) {
    GObjectPtr<GMimeStream> stream{g_mime_stream_mem_new_with_buffer(raw.data(), raw.size())};
    GObjectPtr<GMimeParser> parser{g_mime_parser_new_with_stream(stream.get())};
    // A null options argument makes GMime use its default parser options.
    return GObjectPtr<GMimeMessage>{g_mime_parser_construct_message(parser.get(), nullptr)};
  }

  TempFolder folder;
};

// Gives only "type/subtype", without parameters such as charset; GCharPtr frees GMime's string
// once it has been copied into the result.
std::string type_of(GMimeObject* object) {
  GCharPtr type{g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object))};
  return type.get();
}

// Expected tree: multipart/mixed holding multipart/alternative (text/plain, then multipart/related
// of the HTML and its images), followed by the attachment.
TEST_F(MessageBuilder, NestsAttachmentsAlternativeRelatedAndHtml) {
  OutgoingMail mail;
  mail.from = "José Pérez <jose@hotel.com>";
  mail.to = {"<ana@x.com>"};
  mail.cc = {"<copia@x.com>"};
  mail.subject = "Pronóstico de Ocupación";
  // The HTML refers to cid:message-root.1, the Content-ID the first image must receive further
  // down.
  mail.body = "@" + folder.write("T1234567.HTM", "<html><img src=\"cid:message-root.1\"></html>").string();
  mail.images = {folder.write("logo.jpg", "JPEGDATA"), folder.write("firma.png", "PNGDATA")};
  mail.alternate_text = "Texto alterno";
  mail.attachments = {folder.write("Reporte año.xlsx", "XLSX")};
  mail.extra_headers = {{"X-Priority", "Normal"}, {"X-Sender", "QUARVELT Hotel Software"}};
  auto raw = build_message(mail);
  ASSERT_TRUE(raw) << raw.error().text;
  // The first "\n" must sit one byte past the first "\r\n", so the first line ends in CRLF; later
  // lines are not checked here.
  EXPECT_EQ(raw->find("\n"), raw->find("\r\n") + 1);  // CRLF line ends.
  EXPECT_NE(raw->find("X-Priority: Normal\r\n"), std::string::npos);
  EXPECT_NE(raw->find("X-Sender: QUARVELT Hotel Software\r\n"), std::string::npos);
  EXPECT_NE(raw->find("Message-Id: <"), std::string::npos);
  EXPECT_NE(raw->find("Date: "), std::string::npos);
  // "=?" opens an encoded word, so a non-ASCII subject is never sent as raw bytes.
  EXPECT_NE(raw->find("Subject: =?"), std::string::npos);  // Accents travel as RFC 2047 words.

  auto message = parse(*raw);
  ASSERT_TRUE(message);
  EXPECT_STREQ(g_mime_message_get_subject(message.get()), "Pronóstico de Ocupación");
  InternetAddress* from = internet_address_list_get_address(g_mime_message_get_from(message.get()), 0);
  EXPECT_STREQ(internet_address_get_name(from), "José Pérez");

  GMimeObject* mixed = g_mime_message_get_mime_part(message.get());
  ASSERT_EQ(type_of(mixed), "multipart/mixed");
  // Index 1, because the text block takes index 0 and attachments follow it.
  GMimeObject* attachment = g_mime_multipart_get_part(GMIME_MULTIPART(mixed), 1);
  EXPECT_STREQ(g_mime_part_get_filename(GMIME_PART(attachment)), "Reporte año.xlsx");
  EXPECT_EQ(type_of(attachment), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  GMimeObject* alternative = g_mime_multipart_get_part(GMIME_MULTIPART(mixed), 0);
  ASSERT_EQ(type_of(alternative), "multipart/alternative");
  EXPECT_EQ(type_of(g_mime_multipart_get_part(GMIME_MULTIPART(alternative), 0)), "text/plain");
  GMimeObject* related = g_mime_multipart_get_part(GMIME_MULTIPART(alternative), 1);
  ASSERT_EQ(type_of(related), "multipart/related");
  // Three parts: the HTML plus one per image, in the order of mail.images.
  ASSERT_EQ(g_mime_multipart_get_count(GMIME_MULTIPART(related)), 3);
  EXPECT_EQ(type_of(g_mime_multipart_get_part(GMIME_MULTIPART(related), 0)), "text/html");
  GMimeObject* first = g_mime_multipart_get_part(GMIME_MULTIPART(related), 1);
  GMimeObject* second = g_mime_multipart_get_part(GMIME_MULTIPART(related), 2);
  // Content-IDs are numbered from 1 in image order: the first image gets .1, the second .2.
  EXPECT_STREQ(g_mime_object_get_content_id(first), "message-root.1");
  EXPECT_EQ(type_of(first), "image/jpeg");
  EXPECT_STREQ(g_mime_object_get_content_id(second), "message-root.2");
  EXPECT_EQ(type_of(second), "image/png");
}

// Body file bytes that are not UTF-8 are read as Windows-1252 and sent as UTF-8, so 0x80 arrives
// as the euro sign the expected text shows.
TEST_F(MessageBuilder, BodyFileInWindows1252IsSentAsUtf8) {
  OutgoingMail mail;
  mail.from = "<a@b.cc>";
  mail.to = {"c@d.ee"};
  mail.body = "@" + folder.write("T0000001.HTM", "<p>Se\xf1or \x80</p>").string();
  auto raw = build_message(mail);
  ASSERT_TRUE(raw);
  auto message = parse(*raw);
  // With no images, attachments or alternate text, the HTML part is the message's top part, with
  // no multipart around it.
  GMimeObject* html = g_mime_message_get_mime_part(message.get());
  EXPECT_STREQ(g_mime_object_get_content_type_parameter(html, "charset"), "utf-8");
  GCharPtr text{g_mime_text_part_get_text(GMIME_TEXT_PART(html))};
  EXPECT_TRUE(std::string(text.get()).starts_with("<p>Señor €</p>")) << text.get();
}

// A text attachment names its charset, so the reader's client shows its accents; the bytes travel
// unchanged.
TEST_F(MessageBuilder, TextAttachmentsNameTheirCharset) {
  // Each case names one attachment file, its bytes, and the type and charset it must be sent with.
  struct Case {
    const char* name;
    std::string bytes;
    const char* type;
    const char* charset;  // Null: none, as for any file that is not text.
  };
  const Case cases[] = {
      {"notas.txt", "Se\xc3\xb1or N\xc3\xba\xc3\xb1\x65z\r\n", "text/plain", "utf-8"},
      {"ocupacion.csv", "Habitaci\xc3\xb3n;Noches\r\n101;3\r\n", "text/csv", "utf-8"},
      {"antiguo.txt", "Se\xf1or \x80\r\n", "text/plain", "windows-1252"},  // Written by the suite's Windows programs.
      {"ascii.txt", "plain text\r\n", "text/plain", "utf-8"},
      {"datos.pdf", "%PDF-1.4 \xc3\xb1", "application/pdf", nullptr},
  };
  // SCOPED_TRACE prefixes every failure in the loop with the file name of its case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutgoingMail mail;
    mail.from = "<a@b.cc>";
    mail.to = {"c@d.ee"};
    // A body without "@" is used as the HTML text itself, so the top part is mixed with the body
    // at index 0.
    mail.body = "<p>adjunto</p>";
    mail.attachments = {folder.write(c.name, c.bytes)};
    auto raw = build_message(mail);
    ASSERT_TRUE(raw) << raw.error().text;
    auto message = parse(*raw);
    ASSERT_TRUE(message);
    // The attachment is part 1 of the top multipart, after the body.
    GMimeObject* attachment = g_mime_multipart_get_part(GMIME_MULTIPART(g_mime_message_get_mime_part(message.get())), 1);
    EXPECT_EQ(type_of(attachment), c.type);
    const char* charset = g_mime_object_get_content_type_parameter(attachment, "charset");
    if (c.charset) {
      EXPECT_STREQ(charset, c.charset);
    } else {
      EXPECT_EQ(charset, nullptr);
    }
    // Undoes the transfer encoding into memory; comparing with the written bytes shows the charset
    // is only labelled and the bytes are never converted.
    GObjectPtr<GMimeStream> decoded{g_mime_stream_mem_new()};
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(attachment)), decoded.get());
    EXPECT_EQ(memory_stream_bytes(decoded.get()), c.bytes);
  }
}

// A body that does not read as HTML stays text/plain, even when it holds "<" and line feeds.
TEST_F(MessageBuilder, PlainTextBodyStaysPlain) {
  OutgoingMail mail;
  mail.from = "<a@b.cc>";
  mail.to = {"c@d.ee"};
  mail.body = "Error 5 < 7 en linea 1\nlinea 2";
  auto raw = build_message(mail);
  ASSERT_TRUE(raw);
  EXPECT_EQ(type_of(g_mime_message_get_mime_part(parse(*raw).get())), "text/plain");
}

// Each case lacks one file; the error code tells which kind was missing, and the text names the
// file.
TEST_F(MessageBuilder, MissingFilesAreNamedAndNothingIsTouched) {
  const auto body = folder.write("T7.HTM", "<p>x</p>");
  const auto image = folder.write("logo.jpg", "J");
  struct Case {
    std::string body;
    std::vector<std::filesystem::path> images, attachments;
    int code;
    std::string names;
  };
  // In the second case the existing image comes first, so the error must name the missing one, not
  // stop at the first.
  const Case cases[] = {
      {"@" + (folder.path() / "missing.htm").string(), {}, {}, kBodyFileMissing, "missing.htm"},
      {"@" + body.string(), {image, folder.path() / "gone.gif"}, {}, kImageMissing, "gone.gif"},
      {"@" + body.string(), {image}, {folder.path() / "nada.pdf"}, kAttachmentMissing, "nada.pdf"},
      {"@" + folder.path().string(), {}, {}, kBodyFileMissing, ""},  // A folder is not a body file.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    OutgoingMail mail;
    mail.from = "<a@b.cc>";
    mail.to = {"c@d.ee"};
    mail.body = c.body;
    mail.images = c.images;
    mail.attachments = c.attachments;
    auto raw = build_message(mail);
    // ASSERT_FALSE: the result holds an error instead of raw text.
    ASSERT_FALSE(raw);
    EXPECT_EQ(raw.error().code, c.code);
    EXPECT_NE(raw.error().text.find(c.names), std::string::npos) << raw.error().text;
  }
  // Files that exist are left in place after a failed build.
  EXPECT_TRUE(std::filesystem::exists(body));
  EXPECT_TRUE(std::filesystem::exists(image));
}

// The extension is matched regardless of case; a name with no extension gets
// application/octet-stream. bare_address trims blanks and keeps what lies inside the angle
// brackets, or the whole text when there are none.
TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("a.JPG"), "image/jpeg");
  EXPECT_EQ(content_type_for("r.xls"), "application/vnd.ms-excel");
  EXPECT_EQ(content_type_for("x.pdf"), "application/pdf");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
  EXPECT_EQ(bare_address(" Ana <ana@x.com> "), "ana@x.com");
  EXPECT_EQ(bare_address("ana@x.com"), "ana@x.com");
}

}  // namespace
}  // namespace transport
