/*
 * Pulls the pieces a reply reader needs out of a message's decoded text: keyword lines, the sender
 * of the header block, approval markers, the points key, and the lines and option choices of a
 * survey answer. Every keyword search goes through find_keyword, which ignores ASCII case, and
 * line_at, which widens a hit to its whole line without the line end; replace_all and without then
 * strip the line down. Most entry points expect text already in capitals, so their plain finds for
 * "FROM:", "<BODY>" and "<BR" match. Nothing here keeps state between calls.
 */
#include "notify/replies/reply_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/text.h"

namespace notify::replies {

namespace {

bool ascii_iequal(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Returns the offset of the first case-blind match at or after `from`, so callers can slice the
// original text with it. An empty keyword, or a start past the end, gives npos instead of a match.
std::size_t find_keyword(std::string_view text, std::string_view keyword, std::size_t from = 0) {
  if (keyword.empty() || from > text.size()) return std::string_view::npos;
  const auto found = std::search(text.begin() + static_cast<long>(from), text.end(), keyword.begin(), keyword.end(),
                                 ascii_iequal);
  return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// The line around position `at`, without its line end.
std::string_view line_at(std::string_view text, std::size_t at) {
  // Both searches include position `at`. With `at` on a keyword, the line is the stretch between
  // the nearest breaks on either side: at 6 in "AB\nCD KEY\nX" the breaks are at 2 and 9, giving
  // "CD KEY".
  const std::size_t previous_end = text.find_last_of("\r\n", at);
  const std::size_t begin = previous_end == std::string_view::npos ? 0 : previous_end + 1;
  std::size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(begin, end - begin);
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  // The next search starts after the inserted text, so a replacement that itself contains `what`
  // is not replaced again and the loop ends.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::string without(std::string_view text, std::string_view characters) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (characters.find(c) == std::string_view::npos) out.push_back(c);
  return out;
}

// Lines are cut to one byte less than this, 999 bytes.
constexpr int kLineBuffer = 1000;

}  // namespace

ValidLine CHECK_FOR_VALID(std::string_view keyword, std::string_view text) {
  const std::size_t at = find_keyword(text, keyword);
  if (at == std::string_view::npos) return {};
  std::string_view line = line_at(text, at);
  if (line.size() > kLineBuffer - 1) line = line.substr(0, kLineBuffer - 1);
  ValidLine result;
  // The length is taken before NULs are dropped below, so it counts them.
  result.length = static_cast<int>(line.size());
  if (result.length > 0) result.line = without(line, std::string_view("\r\n\0", 3));
  return result;
}

std::optional<std::string> sender_of(std::string_view upper_text) {
  // Only the header block names the sender: a quoted mail below the answer has "From:" lines too.
  std::size_t header_end = upper_text.find("\n\n");
  // A CRLF blank line that comes before the first LF pair ends the header instead. With neither,
  // npos makes the whole text the header.
  if (const std::size_t crlf = upper_text.find("\r\n\r\n"); crlf != std::string_view::npos && crlf < header_end)
    header_end = crlf;
  const std::string_view header = upper_text.substr(0, header_end);
  std::optional<std::string_view> from_line;
  std::size_t start = 0;
  // The `<=` lets the last line, which has no line feed, be read; after it, start goes one past
  // the end and the loop stops. A line keeps any carriage return, which is removed with the
  // brackets below.
  while (start <= header.size()) {
    std::size_t end = header.find('\n', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view line = header.substr(start, end - start);
    if (line.size() >= 5 && line.substr(0, 5) == "FROM:") {
      if (from_line) return std::nullopt;  // Two senders: nobody can tell which one asks.
      from_line = line;
    }
    start = end + 1;
  }
  if (!from_line) return std::nullopt;
  std::string address = data::ALLTRIM(from_line->substr(5));
  // A display name in double quotes may itself hold "<", ">" or "@": drop it whole.
  if (const std::size_t first = address.find('"'); first != std::string::npos) {
    const std::size_t second = address.find('"', first + 1);
    address = second == std::string::npos ? address.substr(first + 1) : address.substr(second + 1);
  }
  address = data::ALLTRIM(address);
  if (const std::size_t open = address.find('<'); open != std::string::npos) {
    const std::size_t close = address.find('>', open);
    // Without a closing bracket, everything after "<" is kept.
    address = address.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  address = data::LOWER(data::ALLTRIM(without(address, "\r\n<>")));
  // An address still holding a blank, tab or quote is refused as not being a single address.
  if (address.empty() || address.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
  return address;
}

std::string marker_value(std::string_view keyword, std::string_view upper_text) {
  const std::size_t at = find_keyword(upper_text, keyword);
  if (at == std::string_view::npos) return "";
  const std::string_view whole = line_at(upper_text, at);
  // `whole` is a view into upper_text, so the pointer difference gives the line's start and
  // `offset` the keyword's place within the line.
  const std::size_t offset = at - static_cast<std::size_t>(whole.data() - upper_text.data());
  std::string line(whole.substr(offset));
  if (line.size() > kLineBuffer - 1) line.resize(kLineBuffer - 1);
  // Example with keyword "REF": "REF 42 <BR>" becomes "42 <BR>", and the cut before "<BR" below
  // leaves "42".
  replace_all(line, std::string(keyword) + " ", "");
  line = data::ALLTRIM(without(line, std::string_view(":\0", 2)));
  const std::size_t br = line.find("<BR");
  // With no "<BR" after the value, the marker is empty even when a value stands there.
  if (br == std::string::npos) return "";
  return data::ALLTRIM(line.substr(0, br));
}

std::optional<std::string> points_key(std::string_view upper_text) {
  const ValidLine found = CHECK_FOR_VALID("POINTS", upper_text);
  if (found.length <= 0) return std::nullopt;
  std::string line = found.line;
  // Every "POINTS" on the line is removed, not only the first, and so is every colon.
  replace_all(line, "POINTS", "");
  return data::ALLTRIM(without(line, ":"));
}

std::vector<SurveyLine> survey_lines(std::string_view upper_text) {
  std::vector<SurveyLine> lines;
  const std::size_t open = upper_text.find("<BODY>");
  if (open == std::string_view::npos) return lines;
  std::string_view body = upper_text.substr(open + 6);
  if (const std::size_t close = body.find("</BODY>"); close != std::string_view::npos) body = body.substr(0, close);
  // Line feeds are dropped, so only "<BR/>" tags make breaks. A body of "A 1<BR/>B 2" gives the
  // keys "A " and "B " with the values "1" and "2".
  std::string text = without(body, "\n");
  replace_all(text, "<B>", "");
  replace_all(text, "<BR/>", "\r");
  std::size_t start = 0;
  for (std::size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', start)) {
    const std::string line = text.substr(start, cr - start);
    const std::size_t blank = line.find(' ');
    // A line without a blank is all key. Otherwise the key keeps its blank, so a name passed with
    // its blank, such as "P1 ", does not match the key "P10 ".
    if (blank == std::string::npos)
      lines.push_back({line, ""});
    else
      lines.push_back({line.substr(0, blank + 1), line.substr(blank + 1)});
    start = cr + 1;
  }
  // `start > 0` means at least one break was found; this is why a body without any break yields no
  // lines.
  if (start > 0 && start < text.size() && !data::ALLTRIM(text.substr(start)).empty()) {
    const std::string line = text.substr(start);
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
      lines.push_back({line, ""});
    else
      lines.push_back({line.substr(0, blank + 1), line.substr(blank + 1)});
  }
  return lines;
}

std::string FIND_DATO_ENCUESTA(const std::vector<SurveyLine>& lines, std::string_view name) {
  for (const SurveyLine& line : lines)
    if (line.key.compare(0, name.size(), name) == 0) return line.value;
  return "";
}

std::vector<std::string> GET_VECTOR(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // An empty text, or two commas in a row, gives an empty piece, so the result always has one
    // more piece than the text has commas.
    pieces.push_back(data::ALLTRIM(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

bool DO_MATCH(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& left : a)
    for (const std::string& right : b)
      if (data::xbase_equals(data::ALLTRIM(left), data::ALLTRIM(right))) return true;
  return false;
}

AnswerInfo GET_INFO_RESPUESTA(std::string_view option_texts, std::string_view answer) {
  AnswerInfo info;
  std::size_t start = 0;
  for (std::size_t close = option_texts.find(']'); close != std::string_view::npos;
       close = option_texts.find(']', start)) {
    // Each option runs from just after the previous "]" through its own "]"; any text after the
    // last "]" is not an option. Example: "[A] [B] [C]" gives three options, and the answer "1, 3,
    // 9" chooses 1 and 3, because 9 is past the count.
    info.options.emplace_back(data::ALLTRIM(option_texts.substr(start, close + 1 - start)));
    start = close + 1;
  }
  const int count = static_cast<int>(info.options.size());
  for (const std::string& piece : GET_VECTOR(answer)) {
    if (piece.empty()) continue;
    char* end = nullptr;
    const long number = std::strtol(piece.c_str(), &end, 10);
    // A piece that does not start with a number is skipped. strtol stops at the first non-digit,
    // so "2a" counts as 2.
    if (end == piece.c_str()) continue;
    if (number < 1 || number > count) continue;
    info.chosen.push_back(static_cast<int>(number));
    info.description += " " + info.options[static_cast<std::size_t>(number - 1)];
  }
  return info;
}

double answer_score(double weight, int options, const std::vector<int>& chosen) {
  if (options <= 0 || chosen.empty()) return 0;
  // Example with weight 10 and 4 options: choosing 1 earns 10 and choosing 3 earns 5. Choosing
  // both 1 and 2 earns 10 / 4 * 2 = 5, whichever options they are.
  if (chosen.size() == 1) return weight / options * (options - chosen.front() + 1);
  return weight / options * static_cast<double>(chosen.size());
}

double answer_number(std::string_view text) {
  const std::string trimmed = data::ALLTRIM(text);
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // Text after the number is ignored, so "7 PTS" reads 7.
  if (end == trimmed.c_str()) return 0;
  return value;
}

bool address_listed(std::string_view list, std::string_view address) {
  const std::string wanted = data::LOWER(data::ALLTRIM(address));
  // An empty address is never listed, even when the list holds an empty piece, as an empty list
  // does.
  if (wanted.empty()) return false;
  for (const std::string& piece : GET_VECTOR(list))
    if (data::LOWER(piece) == wanted) return true;
  return false;
}

}  // namespace notify::replies
