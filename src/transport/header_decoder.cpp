#include "transport/header_decoder.h"

#include <gmime/gmime.h>

#include <optional>
#include <vector>

#include "transport/text_encoding.h"

namespace transport {

namespace {

struct EncodedWord {
  std::string charset;
  std::string bytes;   // The decoded bytes, still in `charset`.
  size_t length = 0;   // Of the word as written.
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool same_charset(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string decode_base64(std::string_view text) {
  std::string out(text.size() * 3 / 4 + 4, '\0');
  int state = 0;
  guint32 save = 0;
  const size_t written = g_mime_encoding_base64_decode_step(reinterpret_cast<const unsigned char*>(text.data()),
                                                            text.size(),
                                                            reinterpret_cast<unsigned char*>(out.data()), &state,
                                                            &save);
  out.resize(written);
  return out;
}

// The Q encoding is quoted-printable with "_" for a blank ("=5F" is the underscore).
std::string decode_q(std::string_view text) {
  std::string input(text);
  for (char& c : input) {
    if (c == '_') c = ' ';
  }
  std::string out(input.size() + 4, '\0');
  int state = 0;
  guint32 save = 0;
  const size_t written = g_mime_encoding_quoted_decode_step(reinterpret_cast<const unsigned char*>(input.data()),
                                                            input.size(),
                                                            reinterpret_cast<unsigned char*>(out.data()), &state,
                                                            &save);
  out.resize(written);
  return out;
}

// The encoded word at the start of `text`, if one stands there whole.
std::optional<EncodedWord> encoded_word_at(std::string_view text) {
  if (!text.starts_with("=?")) return std::nullopt;
  const size_t charset_end = text.find('?', 2);
  if (charset_end == std::string_view::npos || charset_end == 2 || charset_end + 2 >= text.size()) return std::nullopt;
  const char encoding = static_cast<char>(g_ascii_toupper(text[charset_end + 1]));
  if ((encoding != 'B' && encoding != 'Q') || text[charset_end + 2] != '?') return std::nullopt;
  // The text holds no "?", so the word ends at the next one; every search stops at the next "?",
  // which keeps a header full of "=?" from costing more than one pass.
  const size_t payload_begin = charset_end + 3;
  const size_t payload_end = text.find('?', payload_begin);
  if (payload_end == std::string_view::npos || payload_end + 1 >= text.size() || text[payload_end + 1] != '=')
    return std::nullopt;
  std::string_view charset = text.substr(2, charset_end - 2);
  const std::string_view payload = text.substr(payload_begin, payload_end - payload_begin);
  for (const char c : charset) {
    if (is_blank(c) || static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
  }
  for (const char c : payload) {
    if (is_blank(c) || c == '?' || static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
      return std::nullopt;
  }
  // RFC 2231 lets a language follow the charset: "utf-8*es".
  charset = charset.substr(0, charset.find('*'));
  if (charset.empty()) return std::nullopt;
  EncodedWord word;
  word.charset = std::string(charset);
  word.bytes = encoding == 'B' ? decode_base64(payload) : decode_q(payload);
  word.length = payload_end + 2;
  return word;
}

// Unfolding: the line breaks go, the blanks after them stay. A tab (the usual folding blank)
// becomes a space, as mail clients show it.
std::string unfold(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (const char c : raw) {
    if (c == '\t') out.push_back(' ');
    else if (c != '\r' && c != '\n') out.push_back(c);
  }
  const size_t first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = out.find_last_not_of(" \t");
  return out.substr(first, last - first + 1);
}

// How decoded text is written back: plainly, as a quoted string, or escaped inside the quotes or
// comment it stands in.
enum class Placement { Text, QuotedString, Escaped };

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '(' || c == ')') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Walks a header value once, copying plain bytes (converted to UTF-8) and replacing each run of
// adjacent encoded words by its text.
class Decoder {
 public:
  Decoder(std::string_view value, bool structured)
      : m_value(value), m_structured(structured), m_utf8(is_valid_utf8(value)) {}

  std::string run() {
    for (size_t i = 0; i < m_value.size();) {
      if (const auto word = encoded_word_at(m_value.substr(i))) {
        add_word(*word);
        i += word->length;
        continue;
      }
      const char c = m_value[i];
      if (is_blank(c)) {
        m_blanks.push_back(c);
        ++i;
        continue;
      }
      end_run();
      if (m_structured) i = copy_structured(i);
      else m_plain.push_back(m_value[i++]);
    }
    end_run();
    return std::move(m_out);
  }

 private:
  void add_word(const EncodedWord& word) {
    // Blanks between two encoded words are not part of the text.
    if (m_in_run) {
      m_blanks.clear();
      if (!same_charset(word.charset, m_charset)) flush_words();
    } else {
      flush_plain();
      m_in_run = true;
    }
    if (m_bytes.empty()) m_charset = word.charset;
    m_bytes += word.bytes;
  }

  // Converts the pending words of one charset, which are joined before conversion.
  void flush_words() {
    if (!m_bytes.empty()) m_run_text += charset_to_utf8(m_bytes, m_charset);
    m_bytes.clear();
    m_charset.clear();
  }

  void end_run() {
    if (!m_in_run) {
      flush_plain();
      return;
    }
    flush_words();
    m_in_run = false;
    switch (placement()) {
      case Placement::Text: m_out += m_run_text; break;
      case Placement::QuotedString: m_out += "\"" + escaped(m_run_text) + "\""; break;
      case Placement::Escaped: m_out += escaped(m_run_text); break;
    }
    m_run_text.clear();
    flush_plain();
  }

  void flush_plain() {
    m_plain += m_blanks;
    m_blanks.clear();
    if (m_plain.empty()) return;
    m_out += m_utf8 ? m_plain : windows1252_to_utf8(m_plain);
    m_plain.clear();
  }

  Placement placement() const {
    if (!m_structured) return Placement::Text;
    return m_in_quotes || m_comment_depth > 0 ? Placement::Escaped : Placement::QuotedString;
  }

  // One character of an address list, keeping track of quotes and comments; an escaped pair is
  // copied whole.
  size_t copy_structured(size_t i) {
    const char c = m_value[i];
    if (c == '\\' && i + 1 < m_value.size()) {
      m_plain.append(m_value.substr(i, 2));
      return i + 2;
    }
    if (c == '"' && m_comment_depth == 0) m_in_quotes = !m_in_quotes;
    else if (c == '(' && !m_in_quotes) ++m_comment_depth;
    else if (c == ')' && !m_in_quotes && m_comment_depth > 0) --m_comment_depth;
    m_plain.push_back(c);
    return i + 1;
  }

  std::string_view m_value;
  bool m_structured;
  bool m_utf8;
  std::string m_out;
  std::string m_plain;    // Raw bytes not yet converted.
  std::string m_blanks;   // Blanks after the last token; dropped between two encoded words.
  bool m_in_run = false;  // The last token was an encoded word.
  std::string m_charset;  // Of m_bytes.
  std::string m_bytes;    // Decoded bytes of the current words of one charset.
  std::string m_run_text; // The run's text so far, as UTF-8.
  bool m_in_quotes = false;
  int m_comment_depth = 0;
};

}  // namespace

std::string decode_header_text(std::string_view raw) {
  const std::string value = unfold(raw);
  return Decoder(value, false).run();
}

std::string decode_address_header(std::string_view raw) {
  const std::string value = unfold(raw);
  return Decoder(value, true).run();
}

}  // namespace transport
