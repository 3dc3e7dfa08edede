/*
 * Turns text of uncertain encoding into UTF-8. UTF-8 that validates is kept as it is. Anything
 * else is read as Windows-1252, mapping bytes through a table and encoding the resulting code
 * points. Charsets outside the directly read set go through GLib's g_convert, using GMime's name
 * for that charset, and fall back the same way when conversion fails. utf8_prefix cuts at a
 * character boundary using only the continuation-byte pattern.
 */
#include "transport/text_encoding.h"

#include <gmime/gmime.h>

#include <array>
#include <cstdint>
#include <string>

namespace transport {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the undefined ones.
constexpr std::array<char16_t, 32> kHighControls{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The shown callers pass only values below 0x10000, so at most three bytes are written. For
// example, 0xE9 becomes 0xC3 0xA9.
void append_code_point(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when malformed.
size_t sequence_length(std::string_view text) {
  // Callers pass non-empty text, so byte(0) exists; the size check below guards the later bytes.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t minimum = 0;
  uint32_t cp = 0;
  // The lead byte fixes the length and the smallest code point that length may carry. Anything
  // below that smallest value is an overlong form.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC. That is at least 0x800, so the length
    // is 3.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // C0 80 decodes to 0, which is below 0x80 and so overlong. Surrogates and values above 0x10FFFF
  // are also rejected.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool is_label(std::string_view charset, std::string_view label) {
  // Requires an exact length match, so "UTF-8" matches "utf-8" but "utf-8 " does not.
  return charset.size() == label.size() && g_ascii_strncasecmp(charset.data(), label.data(), label.size()) == 0;
}

// Labels whose text is read as UTF-8 when valid, else as Windows-1252.
bool is_read_directly(std::string_view charset) {
  constexpr std::array<std::string_view, 10> kLabels{"utf-8",  "utf8",    "iso-8859-1",   "iso8859-1", "latin1",
                                                     "latin-1", "us-ascii", "ascii", "windows-1252", "cp1252"};
  if (charset.empty()) return true;
  for (const std::string_view label : kLabels) {
    if (is_label(charset, label)) return true;
  }
  return false;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string windows1252_to_utf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 upward grow to two or three bytes, so a little extra room is reserved.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else if (byte < 0xA0) {
      const char16_t cp = kHighControls[byte - 0x80];
      append_code_point(out, cp ? cp : 0xFFFD);
    } else {
      append_code_point(out, byte);
    }
  }
  return out;
}

std::string as_utf8(std::string_view text) {
  return is_valid_utf8(text) ? std::string(text) : windows1252_to_utf8(text);
}

std::string charset_to_utf8(std::string_view bytes, std::string_view charset) {
  if (is_read_directly(charset)) return as_utf8(bytes);
  const std::string label(charset);
  // When GMime knows no iconv name for the label, the label itself is given to g_convert.
  const char* name = g_mime_charset_iconv_name(label.c_str());
  gsize written = 0;
  GError* error = nullptr;
  gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", name ? name : label.c_str(),
                               nullptr, &written, &error);
  if (error) g_error_free(error);
  if (!converted) return as_utf8(bytes);
  // The converted text is passed through as_utf8 again, so the result is UTF-8 even if the
  // conversion produced invalid bytes.
  std::string text = as_utf8(std::string_view(converted, written));
  g_free(converted);
  return text;
}

std::string_view utf8_prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace transport
