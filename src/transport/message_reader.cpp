/*
 * Turns the raw bytes of a fetched message into searchable UTF-8 text. read_message_text parses
 * the bytes with GMime and writes the From, To, Cc, Date and Subject lines through add_header,
 * followed by an empty line. collect_text then walks the MIME tree depth first and appends each
 * text/plain or text/html part that is not an attachment. Address headers are taken raw and
 * decoded by decode_address_header before GMime parses the addresses; the subject goes through
 * decode_header_text. HTML parts have their character references resolved through
 * character_reference and append_utf8, and every part's line ends are reduced to LF.
 */
#include "transport/message_reader.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "transport/engine_codes.h"
#include "transport/gmime_handles.h"
#include "transport/header_decoder.h"
#include "transport/text_encoding.h"

namespace transport {

namespace {

// Deeper nesting than this is no real mail; stopping there keeps hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 32;

// A reference name, without its '&' and ';', and the code point it stands for.
struct NamedCharacter {
  const char* name;
  char32_t code_point;
};

// The references Spanish-language mail clients write most; the rest stay as written.
constexpr std::array<NamedCharacter, 30> kNamedCharacters{{
    {"lt", U'<'},       {"gt", U'>'},       {"amp", U'&'},       {"quot", U'"'},
    {"apos", U'\''},    {"nbsp", U' '},     {"aacute", U'á'},    {"eacute", U'é'},
    {"iacute", U'í'},   {"oacute", U'ó'},   {"uacute", U'ú'},    {"Aacute", U'Á'},
    {"Eacute", U'É'},   {"Iacute", U'Í'},   {"Oacute", U'Ó'},    {"Uacute", U'Ú'},
    {"ntilde", U'ñ'},   {"Ntilde", U'Ñ'},   {"uuml", U'ü'},      {"Uuml", U'Ü'},
    {"iexcl", U'¡'},    {"iquest", U'¿'},   {"ordf", U'ª'},      {"ordm", U'º'},
    {"euro", U'€'},     {"copy", U'©'},     {"reg", U'®'},       {"deg", U'°'},
    {"laquo", U'«'},    {"raquo", U'»'},
}};

// Encodes one code point as one to four UTF-8 bytes. NUL, surrogates and values above 0x10FFFF
// become U+FFFD, so no NUL or invalid sequence is written. For example, U+00E9 (é) is below 0x800
// and gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code point of the reference at the start of `text` ("&lt;", "&#233;", "&#xE9;")
// and its length, or {0, 0} when it is not one we resolve.
std::pair<char32_t, size_t> character_reference(std::string_view text) {
  // The ';' must be within 10 bytes of the '&'. "&aacute;" (';' at 7) resolves, while a stray '&'
  // in ordinary text is not matched against a far-off ';'.
  const size_t end = text.find(';', 1);
  if (end == std::string_view::npos || end > 10) return {0, 0};
  const std::string_view name = text.substr(1, end - 1);
  // Numeric references: "&#233;" gives decimal digits "233", and "&#xE9;" gives hex digits "E9",
  // that is 14*16+9; both are 233, é.
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // "&#;" and "&#x;" have no digits and stay as written.
    if (digits.empty()) return {0, 0};
    char32_t value = 0;
    for (const char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return {0, 0};
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      // The range is checked after each digit, so a long number stops as soon as it passes
      // U+10FFFF.
      if (value > 0x10FFFF) return {0, 0};
    }
    // A numeric zero or surrogate still resolves here; append_utf8 then writes it as U+FFFD.
    return {value, end + 1};
  }
  for (const NamedCharacter& named : kNamedCharacters) {
    // Names are case-sensitive, so "&Aacute;" and "&aacute;" give different letters and "&AMP;"
    // stays as written.
    if (name == named.name) return {named.code_point, end + 1};
  }
  return {0, 0};
}

// Copies byte by byte and replaces each resolvable reference, so "&lt;BR&gt;" becomes "<BR>". An
// '&' that starts no known reference is copied as it is.
std::string resolve_character_references(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '&') {
      const auto [cp, length] = character_reference(html.substr(i));
      if (length > 0) {
        append_utf8(out, cp);
        i += length;
        continue;
      }
    }
    out.push_back(html[i++]);
  }
  return out;
}

// CRLF and lone CR become LF; NUL bytes are dropped, since the callers treat the text
// as a C string.
std::string normalise_lines(std::string_view text) {
  // "a\r\nb\rc" becomes "a\nb\nc": the LF after a CR is skipped so the pair gives one line feed.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      out.push_back(c);
    }
  }
  return out;
}

// Writing the wrapper to a stream decodes its base64 or quoted-printable, which leaves the bytes
// in their declared charset. charset_to_utf8 then converts them, and gets "" when there is no
// charset parameter. Content that cannot be written gives empty text.
std::string part_text(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GObjectPtr<GMimeStream> decoded{g_mime_stream_mem_new()};
  if (g_mime_data_wrapper_write_to_stream(content, decoded.get()) < 0) return {};
  const std::string bytes = memory_stream_bytes(decoded.get());
  const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
  return charset_to_utf8(bytes, charset ? charset : "");
}

// Only an explicit attachment disposition counts; a part with no Content-Disposition, or one
// marked inline, is read as text.
bool is_attachment(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition && g_mime_content_disposition_is_attachment(disposition);
}

void collect_text(GMimeObject* object, int depth, std::string& out) {
  // Past kMaxDepth the walk stops silently, so a deeply nested message loses only its deepest
  // text.
  if (!object || depth > kMaxDepth) return;
  // An attached message is followed into its body one level deeper, so its text is collected like
  // the outer message's.
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner) collect_text(g_mime_message_get_mime_part(inner), depth + 1, out);
    return;
  }
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const bool alternative = type && g_mime_content_type_is_type(type, "multipart", "alternative");
    // Plain text first within an alternative, whatever order the sender chose.
    for (int pass = alternative ? 0 : 1; pass < 2; ++pass) {
      for (int i = 0; i < count; ++i) {
        GMimeObject* child = g_mime_multipart_get_part(multipart, i);
        GMimeContentType* child_type = g_mime_object_get_content_type(child);
        const bool plain = child_type && g_mime_content_type_is_type(child_type, "text", "plain");
        // Skips a child whenever its plainness does not match the pass: plain parts in pass 0, all
        // others in pass 1.
        if (alternative && (pass == 0) != plain) continue;
        collect_text(child, depth + 1, out);
      }
    }
    return;
  }
  if (!GMIME_IS_PART(object) || is_attachment(object)) return;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  // A part without a content type is read as plain text, which is the MIME default.
  const bool plain = !type || g_mime_content_type_is_type(type, "text", "plain");
  const bool html = type && g_mime_content_type_is_type(type, "text", "html");
  if (!plain && !html) return;
  std::string text = part_text(GMIME_PART(object));
  // References are resolved only in HTML, so an "&amp;" in plain text stays as written.
  if (html) text = resolve_character_references(text);
  out += normalise_lines(text);
  // Each part ends in a line feed, so the next part starts on its own line.
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

// The raw value of the first header `name` of the message, as it stood (folded, undecoded).
std::optional<std::string> raw_header(GMimeMessage* message, const char* name) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, name) : nullptr;
  const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
  if (!raw) return std::nullopt;
  return std::string(raw);
}

// The addresses of a header, their names decoded by decode_address_header rather than by GMime.
GObjectPtr<InternetAddressList> address_list(const std::string& decoded) {
  // Parses text that is already decoded. A null or empty result makes both callers fall back to
  // that decoded text itself.
  return GObjectPtr<InternetAddressList>{internet_address_list_parse(nullptr, decoded.c_str())};
}

std::string sender_line(GMimeMessage* message) {
  const auto raw = raw_header(message, "From");
  if (!raw) return {};
  const std::string decoded = decode_address_header(*raw);
  auto from = address_list(decoded);
  if (!from || internet_address_list_length(from.get()) == 0) return decoded;
  std::string line;
  for (int i = 0; i < internet_address_list_length(from.get()); ++i) {
    InternetAddress* address = internet_address_list_get_address(from.get(), i);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    if (!line.empty()) line += ", ";
    const char* name = internet_address_get_name(address);
    const char* mailbox = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    std::string clean_name;
    for (const char* c = name; c && *c; ++c) {
      if (*c != '"') clean_name.push_back(*c);
    }
    if (!clean_name.empty()) line += "\"" + clean_name + "\" <" + (mailbox ? mailbox : "") + ">";
    else line += mailbox ? mailbox : "";
  }
  return line;
}

std::string address_line(GMimeMessage* message, const char* header) {
  const auto raw = raw_header(message, header);
  if (!raw) return {};
  const std::string decoded = decode_address_header(*raw);
  auto list = address_list(decoded);
  if (!list || internet_address_list_length(list.get()) == 0) return decoded;
  // The list is written by GMime with encode FALSE, so the decoded names stay UTF-8 rather than
  // turning back into encoded words.
  GCharPtr text{internet_address_list_to_string(list.get(), nullptr, FALSE)};
  return text ? std::string(text.get()) : std::string();
}

void add_header(std::string& out, std::string_view name, const std::string& value) {
  // Empty values add no line, so absent headers are left out entirely.
  if (value.empty()) return;
  out += name;
  out += ": ";
  // A folded or hostile header stays one line, so a keyword search sees one header.
  for (const char c : as_utf8(value)) out.push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
  out.push_back('\n');
}

}  // namespace

data::Result<std::string> read_message_text(std::string_view raw) {
  GObjectPtr<GMimeStream> stream{g_mime_stream_mem_new_with_buffer(raw.data(), raw.size())};
  GObjectPtr<GMimeParser> parser{g_mime_parser_new_with_stream(stream.get())};
  // Parses the stream as one message, not as an mbox of several.
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  GObjectPtr<GMimeMessage> message{g_mime_parser_construct_message(parser.get(), nullptr)};
  // Only a stream that yields no message at all fails; a damaged body still gives whatever text
  // can be found.
  if (!message) return data::unexpected(kProtocolError, "The fetched message is not a readable e-mail");

  std::string out;
  add_header(out, "From", sender_line(message.get()));
  add_header(out, "To", address_line(message.get(), "To"));
  add_header(out, "Cc", address_line(message.get(), "Cc"));
  const char* date = g_mime_object_get_header(GMIME_OBJECT(message.get()), "Date");
  // Date is copied as GMime returns it, without any reformatting.
  add_header(out, "Date", date ? date : "");
  // GMime decodes headers itself, but loses words; see header_decoder.h.
  add_header(out, "Subject", decode_header_text(raw_header(message.get(), "Subject").value_or("")));
  out.push_back('\n');
  // The body text follows the empty line that ends the header block.
  collect_text(g_mime_message_get_mime_part(message.get()), 0, out);
  return out;
}

}  // namespace transport
