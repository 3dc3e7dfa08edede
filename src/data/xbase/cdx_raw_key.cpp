/*
 * Plans and builds character index keys by copying a record's field bytes, for key expressions
 * made only of character fields, UPPER, DTOS and STR parts joined by '+'. plan() splits the
 * expression at top-level plus signs, matches each part to a table field, and records its kind,
 * offset, width and decimals. It then keeps pointers into per-code-page byte tables that are built
 * once and last for the process. build() walks those parts over one record, checking each byte or
 * value against the tables and form checks, and returns false at the first part it cannot copy
 * exactly, so the caller evaluates the expression instead.
 */
#include "data/xbase/cdx_raw_key.h"

#include <array>
#include <cctype>
#include <cstring>

#include "base/date.h"
#include "base/name_case.h"
#include "base/text.h"

namespace data {
namespace {

// What decoding a byte to text (then UPPER) and encoding it back gives, per code page.
struct ByteTables {
  // Entry b is b itself when the byte decodes and re-encodes to that one byte, else -1; in
  // `upper`, the single byte the upper-cased text encodes to, else -1.
  std::array<std::int16_t, 256> same{};
  std::array<std::int16_t, 256> upper{};
};

ByteTables make_tables(CodePage page) {
  ByteTables tables;
  for (int b = 0; b < 256; ++b) {
    const std::string text = decode_text(page, std::string(1, static_cast<char>(b)));
    const std::string back = encode_text(page, text);
    // A byte whose text re-encodes to a different byte or to several bytes gets -1, so a Text part
    // holding it is left to the evaluator.
    tables.same[b] = back.size() == 1 && static_cast<unsigned char>(back[0]) == b ? static_cast<std::int16_t>(b) : -1;
    const std::string upper = encode_text(page, UPPER(text));
    // A one-byte '?' result counts only when the source byte was '?' itself; a '?' produced from
    // any other byte is treated as no mapping.
    tables.upper[b] = upper.size() == 1 && (upper[0] != '?' || b == '?')
                          ? static_cast<std::int16_t>(static_cast<unsigned char>(upper[0]))
                          : -1;
  }
  return tables;
}

// The first call builds all three sets of tables as function-local statics that live for the
// process, so the pointers plan() keeps never dangle. Any code page other than 437 and 850 gets
// the Windows-1252 tables.
const ByteTables& tables_for(CodePage page) {
  static const ByteTables k1252 = make_tables(CodePage::Windows1252);
  static const ByteTables k437 = make_tables(CodePage::Dos437);
  static const ByteTables k850 = make_tables(CodePage::Dos850);
  switch (page) {
    case CodePage::Dos437: return k437;
    case CodePage::Dos850: return k850;
    default: return k1252;
  }
}

// Strips spaces only; tabs and other blanks stay.
std::string_view trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "NAME(ARGUMENT)" with NAME `function` in any case: the argument, trimmed; nullopt otherwise.
std::optional<std::string_view> call_argument(std::string_view part, std::string_view function) {
  // Needs room for the name and both parentheses and a final ')': "UPPER(X)" is 8 bytes against
  // the 7 required.
  if (part.size() < function.size() + 2 || part.back() != ')') return std::nullopt;
  if (!equals_ignoring_case(part.substr(0, function.size()), function)) return std::nullopt;
  // Spaces between the name and '(' are allowed, as in "UPPER (NAME)"; a longer name such as
  // "UPPERX(NAME)" fails the next check because the rest starts with 'X'.
  std::string_view rest = trim(part.substr(function.size()));
  if (rest.empty() || rest.front() != '(') return std::nullopt;
  return trim(rest.substr(1, rest.size() - 2));
}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One to three digits after trimming, else -1: " 10 " gives 10 and "1000" gives -1, which plan()
// then refuses as a width.
int small_number(std::string_view text) {
  text = trim(text);
  if (!is_digits(text) || text.size() > 3) return -1;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// A date as DTOS gives it back unchanged: a day every month has, of a four-digit year.
bool is_plain_date(const char* bytes) {
  for (int i = 0; i < 8; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  // A year starting with '0' is refused.
  if (bytes[0] == '0') return false;
  const int month = (bytes[4] - '0') * 10 + (bytes[5] - '0');
  const int day = (bytes[6] - '0') * 10 + (bytes[7] - '0');
  // Days stop at 28, so no month or leap-year table is needed: 20240228 is copied, while 20240229
  // is left to the evaluator.
  return month >= 1 && month <= 12 && day >= 1 && day <= 28;
}

// A number as STR(value, width, decimals) writes it: right-aligned, no leading zeros, the
// decimals given, at most 15 digits (so that it survives the trip through a double), and
// never a negative zero.
bool is_plain_number(const char* bytes, std::size_t width, std::size_t decimals) {
  // For width 8 and 2 decimals, "  -12.50" skips two spaces, reads '-', integer "12", finds '.' at
  // 5 with 5+1+2 == 8, then digits "50": accepted.
  std::size_t i = 0;
  while (i < width && bytes[i] == ' ') ++i;
  // An all-blank field is refused.
  if (i == width) return false;
  bool negative = false;
  if (bytes[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t integer_start = i;
  while (i < width && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  const std::size_t integer_digits = i - integer_start;
  // Needs one integer digit at least, so ".5" is refused, and a leading zero only as the whole
  // integer part: "0.25" passes, "012.5" does not.
  if (integer_digits == 0 || (integer_digits > 1 && bytes[integer_start] == '0')) return false;
  bool all_zero = integer_digits == 1 && bytes[integer_start] == '0';
  if (decimals > 0) {
    // The point must sit exactly decimals+1 bytes before the end, so the decimal digits fill the
    // rest of the width.
    if (i + 1 + decimals != width || bytes[i] != '.') return false;
    for (std::size_t d = i + 1; d < width; ++d) {
      if (bytes[d] < '0' || bytes[d] > '9') return false;
      all_zero = all_zero && bytes[d] == '0';
    }
  } else if (i != width) {
    return false;
  }
  if (negative && all_zero) return false;
  return integer_digits + decimals <= 15;
}

}  // namespace

std::optional<CdxRawKey> CdxRawKey::plan(std::string_view expression, const std::vector<DbfField>& fields,
                                         CodePage page, int key_length) {
  // Hidden fields are skipped; names match ignoring case, after trimming spaces.
  const auto field_named = [&](std::string_view name) -> const DbfField* {
    name = trim(name);
    for (const DbfField& field : fields)
      if (!field.is_hidden() && equals_ignoring_case(field.name, name)) return &field;
    return nullptr;
  };
  CdxRawKey key;
  std::size_t width = 0;
  std::size_t start = 0;
  int depth = 0;
  // The loop runs one past the end with a virtual '+', so the last part is closed by the same code
  // as the others.
  for (std::size_t i = 0; i <= expression.size(); ++i) {
    const char c = i < expression.size() ? expression[i] : '+';
    // Depth keeps a '+' inside a call such as STR(A,5) + X from splitting it; unbalanced
    // parentheses leave depth nonzero and fail after the loop.
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == '"' || c == '\'' || c == '[' || c == '-' || c == '>') return std::nullopt;  // Literals, aliases.
    if (c != '+' || depth != 0) continue;
    const std::string_view part = trim(expression.substr(start, i - start));
    start = i + 1;
    Part made{};
    const DbfField* field = nullptr;
    if (auto argument = call_argument(part, "UPPER")) {
      field = field_named(*argument);
      if (!field || field->type != 'C') return std::nullopt;
      made.kind = Kind::Upper;
    } else if (auto argument = call_argument(part, "DTOS")) {
      field = field_named(*argument);
      if (!field || field->type != 'D' || field->width != 8) return std::nullopt;
      made.kind = Kind::Date;
    } else if (auto argument = call_argument(part, "STR")) {
      // STR(FIELD, W[, D]): W and D must equal the field's own width and decimals, D counting 0
      // when absent. For an N(8,2) field, STR(AMOUNT,8,2) is planned; STR(AMOUNT,10,2) and
      // STR(AMOUNT,8) are not.
      const std::size_t comma = argument->find(',');
      if (comma == std::string_view::npos) return std::nullopt;
      field = field_named(argument->substr(0, comma));
      const std::string_view rest = argument->substr(comma + 1);
      const std::size_t second = rest.find(',');
      const int w = small_number(rest.substr(0, second));
      const int d = second == std::string_view::npos ? 0 : small_number(rest.substr(second + 1));
      if (!field || (field->type != 'N' && field->type != 'F')) return std::nullopt;
      // Decimals must leave room for one integer digit and the point: width 4 allows at most 2
      // decimals.
      if (w != field->width || d != field->decimals || (d > 0 && d > w - 2) || w < 1) return std::nullopt;
      made.kind = Kind::Number;
    } else {
      field = field_named(part);
      if (!field || field->type != 'C') return std::nullopt;
      made.kind = Kind::Text;
    }
    // Offsets and widths are narrowed to 16 bits; build() checks each part against the record's
    // size.
    made.offset = static_cast<std::uint16_t>(field->offset);
    made.width = static_cast<std::uint16_t>(field->width);
    made.decimals = field->decimals;
    width += field->width;
    key.m_parts.push_back(made);
  }
  if (depth != 0 || key.m_parts.empty()) return std::nullopt;
  if (DTOS(Date{}) != std::string(8, ' ')) return std::nullopt;  // Blank dates are copied as blanks.
  const ByteTables& tables = tables_for(page);
  // These point into the static tables of tables_for(), so every copy of the key shares them.
  key.m_same = tables.same.data();
  key.m_upper = tables.upper.data();
  key.m_key_length = static_cast<std::size_t>(key_length);
  (void)width;
  return key;
}

bool CdxRawKey::build(std::span<const std::byte> record, std::string& out) const {
  out.clear();
  for (const Part& part : m_parts) {
    // A record ending before a part's end makes build() refuse instead of reading past the span.
    if (static_cast<std::size_t>(part.offset) + part.width > record.size()) return false;
    const char* bytes = reinterpret_cast<const char*>(record.data()) + part.offset;
    switch (part.kind) {
      case Kind::Text:
        // Bytes are copied unchanged only when each round-trips through the code page, so the key
        // equals what evaluation and re-encoding would store.
        for (std::size_t i = 0; i < part.width; ++i)
          if (m_same[static_cast<unsigned char>(bytes[i])] < 0) return false;
        out.append(bytes, part.width);
        break;
      case Kind::Upper:
        for (std::size_t i = 0; i < part.width; ++i) {
          const std::int16_t upper = m_upper[static_cast<unsigned char>(bytes[i])];
          if (upper < 0) return false;
          out.push_back(static_cast<char>(upper));
        }
        break;
      case Kind::Date:
        // A blank date is copied as eight spaces; any other value must pass is_plain_date.
        if (std::memcmp(bytes, "        ", 8) != 0 && !is_plain_date(bytes)) return false;
        out.append(bytes, 8);
        break;
      case Kind::Number:
        if (!is_plain_number(bytes, part.width, part.decimals)) return false;
        out.append(bytes, part.width);
        break;
    }
  }
  // Pads with spaces up to the tag's key length, or cuts a longer key: parts totalling 10 bytes in
  // a 12-byte tag get two spaces.
  out.resize(m_key_length, ' ');
  return true;
}

}  // namespace data
