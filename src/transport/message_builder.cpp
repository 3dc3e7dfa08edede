/*
 * Turns an OutgoingMail into the bytes of a MIME message, using GMime. build_message reads the
 * body, images and attachments through read_file and makes each one a part: text_part for UTF-8
 * text, and file_part for files typed by content_type_for. It then nests them from the inside out:
 * related around the body when there are images, alternative when there is alternate text, and
 * mixed when there are attachments. Addresses pass through bare_address and display_name into
 * add_mailbox. The Message-ID is either the one given among the extra headers or one generated for
 * the sender's domain. The finished tree is written with CRLF line ends into a memory stream, and
 * its bytes are returned.
 */
#include "transport/message_builder.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include "transport/engine_codes.h"
#include "transport/gmime_handles.h"
#include "transport/text_encoding.h"

namespace transport {

namespace {

// Pairs a lower-case file extension, without its dot, with the MIME type that content_type_for
// returns for it.
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

// content_type_for searches this table in order. Its entries must be lower case, because the
// lookup lowers the extension before comparing; an extension found nowhere falls back to
// application/octet-stream.
constexpr std::array<ExtensionType, 22> kTypes{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"png", "image/png"},
    {"bmp", "image/bmp"},
    {"pdf", "application/pdf"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
    {"rtf", "application/rtf"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ics", "text/calendar"},
    {"json", "application/json"},
    {"svg", "image/svg+xml"},
}};

// Returns a view into `text`, so the result lives only as long as the text it came from. Text that
// is all whitespace gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The display name of "Name <address>", without surrounding quotes.
std::string display_name(std::string_view text) {
  // rfind takes the last '<', so a name that itself holds '<' keeps it: "A <b> <c@d>" gives the
  // name "A <b>". Text without any '<' has no display name at all, even "Name address".
  const auto open = text.rfind('<');
  if (open == std::string_view::npos) return {};
  std::string_view name = trim(text.substr(0, open));
  // One pair of quotes is removed, and only when both ends have one: "\"Ana\"" gives Ana, while
  // "\"Ana" stays as written.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return std::string(name);
}

// Both failures, a file that cannot be opened or is a directory and a read that goes bad midway,
// report the caller's code and name the path. Each caller therefore chooses the code for its own
// kind of file.
data::Result<std::string> read_file(const std::filesystem::path& path, int missing_code, std::string_view what) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // The directory check is there because an ifstream on a directory can open without error. The
  // error_code overload keeps is_directory from throwing.
  if (!in || std::filesystem::is_directory(path, ec)) {
    return data::unexpected(missing_code, std::string(what) + " cannot be read: " + path.string());
  }
  // Reads the whole file into memory in binary mode, so CRLF pairs and all byte values reach the
  // part unchanged.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return data::unexpected(missing_code, std::string(what) + " cannot be read: " + path.string());
  return bytes;
}

// Treats text as HTML when some '<' is followed by a letter, '/' or '!' and a '>' comes somewhere
// after it. "a < b" and "x<3" stay plain, while "<br>", "</p>" and "<!-- -->" make the text HTML.
bool looks_like_html(std::string_view text) {
  for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    if (i + 1 < text.size()) {
      const char next = text[i + 1];
      if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!') {
        // Any later '>' is enough, even one that does not close this tag, so "<b and later >" also
        // counts as HTML.
        if (text.find('>', i) != std::string_view::npos) return true;
      }
    }
  }
  return false;
}

// The wrapper is given GMIME_CONTENT_ENCODING_DEFAULT, meaning the bytes are raw content. The
// transfer encoding the part sets afterwards is the one applied when the message is written.
GObjectPtr<GMimeDataWrapper> wrap_bytes(const std::string& bytes) {
  GObjectPtr<GMimeStream> stream{g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size())};
  return GObjectPtr<GMimeDataWrapper>{
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT)};
}

// A UTF-8 text part. The content is set from memory and labelled utf-8 because GMime's
// own text setter would re-encode to the narrowest charset.
GObjectPtr<GMimeObject> text_part(const char* subtype, const std::string& utf8) {
  GObjectPtr<GMimeObject> part{GMIME_OBJECT(g_mime_text_part_new_with_subtype(subtype))};
  auto content = wrap_bytes(utf8);
  g_mime_part_set_content(GMIME_PART(part.get()), content.get());
  g_mime_object_set_content_type_parameter(part.get(), "charset", "utf-8");
  // Quoted-printable keeps mostly-ASCII text readable in the raw message while still carrying
  // accented UTF-8 bytes.
  g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
  return part;
}

// Media type and subtype come from the extension through content_type_for: "report.PDF" becomes
// application/pdf, and an unknown extension becomes application/octet-stream.
GObjectPtr<GMimeObject> file_part(const std::filesystem::path& path, const std::string& bytes, bool inline_image) {
  GObjectPtr<GMimeContentType> type{g_mime_content_type_parse(nullptr, content_type_for(path).c_str())};
  GObjectPtr<GMimeObject> part{GMIME_OBJECT(g_mime_part_new_with_type(
      g_mime_content_type_get_media_type(type.get()), g_mime_content_type_get_media_subtype(type.get())))};
  auto content = wrap_bytes(bytes);
  g_mime_part_set_content(GMIME_PART(part.get()), content.get());
  // Every file part is base64, text files included, so their bytes and line ends arrive untouched.
  g_mime_part_set_content_encoding(GMIME_PART(part.get()), GMIME_CONTENT_ENCODING_BASE64);
  // Text files travel as they are; the label tells the reader how to show them. A text that is
  // not UTF-8 comes from the suite's Windows programs.
  if (g_mime_content_type_is_type(type.get(), "text", "*")) {
    // Only the charset label depends on the content; the bytes are never converted. A .txt file
    // whose bytes are not valid UTF-8 is declared windows-1252.
    g_mime_object_set_content_type_parameter(part.get(), "charset", is_valid_utf8(bytes) ? "utf-8" : "windows-1252");
  }
  // The file name goes through as_utf8, the same conversion the body text gets, before it becomes
  // the filename parameter.
  const std::string name = as_utf8(path.filename().string());
  g_mime_part_set_filename(GMIME_PART(part.get()), name.c_str());
  // Images built for multipart/related are inline, so readers show them at their cid: links; every
  // other file is an attachment.
  g_mime_object_set_disposition(part.get(), inline_image ? GMIME_DISPOSITION_INLINE : GMIME_DISPOSITION_ATTACHMENT);
  // set_filename wrote the name before the disposition was replaced; write it again.
  g_mime_part_set_filename(GMIME_PART(part.get()), name.c_str());
  return part;
}

// Adds the parts in vector order, which becomes their order in the message; every caller puts the
// content built so far first.
GObjectPtr<GMimeObject> multipart(const char* subtype, std::vector<GObjectPtr<GMimeObject>> parts) {
  GObjectPtr<GMimeObject> result{GMIME_OBJECT(g_mime_multipart_new_with_subtype(subtype))};
  for (auto& part : parts) g_mime_multipart_add(GMIME_MULTIPART(result.get()), part.get());
  return result;
}

void add_mailbox(GMimeMessage* message, GMimeAddressType type, std::string_view text) {
  // An entry without any address, such as "" or "Name <>", is skipped without error, so empty To
  // and Cc slots add nothing.
  const std::string address = bare_address(text);
  if (address.empty()) return;
  // An empty display name gives a mailbox with only the address.
  const std::string name = as_utf8(display_name(text));
  GObjectPtr<InternetAddress> mailbox{internet_address_mailbox_new(name.c_str(), address.c_str())};
  // Names with accents go out as UTF-8 words, the charset every reader knows.
  internet_address_set_charset(mailbox.get(), "utf-8");
  internet_address_list_add(g_mime_message_get_addresses(message, type), mailbox.get());
}

std::string domain_of(const std::string& address) {
  const auto at = address.rfind('@');
  return at == std::string::npos || at + 1 == address.size() ? std::string("localhost") : address.substr(at + 1);
}

}  // namespace

std::string bare_address(std::string_view text) {
  const auto open = text.rfind('<');
  if (open != std::string_view::npos) {
    const auto close = text.find('>', open);
    text = text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  }
  return std::string(trim(text));
}

std::string content_type_for(const std::filesystem::path& file) {
  // extension() keeps the dot. Erasing it and lowering each ASCII letter turns "Foto.JPG" into
  // "jpg"; a name without an extension gives "", which matches no entry.
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension) c = static_cast<char>(g_ascii_tolower(c));
  for (const ExtensionType& known : kTypes) {
    if (known.extension == extension) return std::string(known.type);
  }
  return "application/octet-stream";
}

data::Result<std::string> build_message(const OutgoingMail& mail) {
  const std::string sender = bare_address(mail.from);
  // The sender is checked before any file is read, so a message without a sender fails with
  // kBadArgument even when its files are missing too.
  if (sender.empty()) return data::unexpected(kBadArgument, "The message has no sender address");

  std::string body;
  // A body read from a file is always labelled HTML; only inline text goes through
  // looks_like_html.
  bool is_html = true;
  // A leading '@' makes the rest a path, so "@C:/out/body.htm" reads that file. Inline text that
  // starts with '@' is always taken as a path.
  if (!mail.body.empty() && mail.body.front() == '@') {
    auto bytes = read_file(std::filesystem::path(mail.body.substr(1)), kBodyFileMissing, "Body file");
    if (!bytes) return bytes.error();
    body = as_utf8(*bytes);
  } else {
    body = as_utf8(mail.body);
    is_html = looks_like_html(body);
  }

  // `content` holds the outermost part built so far, and each block below wraps it in one more
  // multipart.
  GObjectPtr<GMimeObject> content = text_part(is_html ? "html" : "plain", body);
  if (!mail.images.empty()) {
    std::vector<GObjectPtr<GMimeObject>> parts;
    parts.push_back(std::move(content));
    // Content-IDs are numbered from 1 in list order, so the second image gets message-root.2,
    // matching the templates' cid: links.
    int number = 1;
    for (const auto& image : mail.images) {
      auto bytes = read_file(image, kImageMissing, "Embedded image");
      if (!bytes) return bytes.error();
      auto part = file_part(image, *bytes, true);
      const std::string id = "message-root." + std::to_string(number++);
      g_mime_object_set_content_id(part.get(), id.c_str());
      parts.push_back(std::move(part));
    }
    content = multipart("related", std::move(parts));
    // The type parameter names the media type of the related group's first part, the body.
    g_mime_object_set_content_type_parameter(content.get(), "type", is_html ? "text/html" : "text/plain");
  }
  if (!mail.alternate_text.empty()) {
    std::vector<GObjectPtr<GMimeObject>> parts;
    // The plain alternative goes first and the richer part last, since readers show the last
    // alternative they can display.
    parts.push_back(text_part("plain", as_utf8(mail.alternate_text)));
    parts.push_back(std::move(content));
    content = multipart("alternative", std::move(parts));
  }
  // Attachments wrap everything else, so they sit beside the readable content rather than inside
  // an alternative.
  if (!mail.attachments.empty()) {
    std::vector<GObjectPtr<GMimeObject>> parts;
    parts.push_back(std::move(content));
    for (const auto& attachment : mail.attachments) {
      auto bytes = read_file(attachment, kAttachmentMissing, "Attachment");
      if (!bytes) return bytes.error();
      parts.push_back(file_part(attachment, *bytes, false));
    }
    content = multipart("mixed", std::move(parts));
  }

  // The message object is made only after every file has been read, so a failed read returns
  // before any headers are built.
  GObjectPtr<GMimeMessage> message{g_mime_message_new(TRUE)};
  GMimeObject* top = GMIME_OBJECT(message.get());
  add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.from);
  for (const auto& to : mail.to) add_mailbox(message.get(), GMIME_ADDRESS_TYPE_TO, to);
  for (const auto& cc : mail.cc) add_mailbox(message.get(), GMIME_ADDRESS_TYPE_CC, cc);
  g_mime_message_set_subject(message.get(), as_utf8(mail.subject).c_str(), "utf-8");
  // The Date header carries the current local time with its offset.
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  // A Message-ID among the extra header lines is the sender's own (the outbox gives every row a
  // fixed one, so a repeated send can be recognised); otherwise a unique one is made.
  const auto is_message_id = [](const std::string& name) { return g_ascii_strcasecmp(name.c_str(), "Message-ID") == 0; };
  // When several Message-ID lines are given, the last one wins.
  std::string given_id;
  for (const auto& [name, value] : mail.extra_headers) {
    if (is_message_id(name)) given_id = value;
  }
  // Only a bracketed value with something inside is used, and it is set without its brackets:
  // "<row42@host>" becomes row42@host. "<>" or an unbracketed value leads to a generated id
  // instead.
  if (given_id.size() > 2 && given_id.front() == '<' && given_id.back() == '>') {
    g_mime_message_set_message_id(message.get(), given_id.substr(1, given_id.size() - 2).c_str());
  } else {
    GCharPtr id{g_mime_utils_generate_message_id(domain_of(sender).c_str())};
    g_mime_message_set_message_id(message.get(), id.get());
  }
  // The other extra headers are appended in their given order with UTF-8 values. Message-ID is
  // excluded here so that it appears only once.
  for (const auto& [name, value] : mail.extra_headers) {
    if (!is_message_id(name)) g_mime_object_append_header(top, name.c_str(), as_utf8(value).c_str(), "utf-8");
  }
  g_mime_message_set_mime_part(message.get(), content.get());

  // Cloning the defaults (nullptr) changes only this write's options. CRLF line ends are what SMTP
  // DATA requires.
  GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  GObjectPtr<GMimeStream> out{g_mime_stream_mem_new()};
  const gint64 written = g_mime_object_write_to_stream(top, options, out.get());
  g_mime_format_options_free(options);
  // A negative count means the write failed, and no partial bytes are returned.
  if (written < 0) return data::unexpected(kMessageBuildFailed, "The message could not be written");
  return memory_stream_bytes(out.get());
}

}  // namespace transport
