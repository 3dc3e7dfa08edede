#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace notify::replies {

// The most of a message's decoded text the reply reader looks at. Mail programs put kilobytes of
// style sheets before an HTML reply's text, so the whole text is read, but a message that decodes to
// more than this is cut here: no reply the site's templates build comes near it.
inline constexpr std::size_t kMaxReplyText = 4 * 1024 * 1024;

// CHECK_FOR_VALID: the line of `text` that holds `keyword` (ASCII case ignored) and its length, with
// every carriage return, line feed and NUL removed; {0, ""} when the keyword is absent. The line is
// cut at 999 bytes, as the reader's buffer is.
struct ValidLine {
  int length = 0;
  std::string line;
};
ValidLine CHECK_FOR_VALID(std::string_view keyword, std::string_view text);

// The sender of a message text as the mail engine writes it (header lines first, an empty line, then
// the body), already in capitals: the address of the one "FROM:" header line, without the quoted
// display name and the angle brackets, in lower case. None when the header block holds no "FROM:"
// line, holds several, or the address left is empty or holds a blank.
std::optional<std::string> sender_of(std::string_view upper_text);

// A marker of an approval reply: the text from `keyword` on the line that holds it, the keyword and
// the one blank after it removed, every ":" removed, trimmed, and cut before the first "<BR". Empty
// when the keyword is absent or no "<BR" follows the value. Reading from the keyword (not from the
// start of its line) keeps an HTML reply that puts every marker on one line readable.
std::string marker_value(std::string_view keyword, std::string_view upper_text);

// The client key of a points request: the line holding "POINTS" with that word and every ":"
// removed, trimmed. None when no line holds "POINTS".
std::optional<std::string> points_key(std::string_view upper_text);

// One line of a survey answer: its key (up to and including its first blank) and its value.
struct SurveyLine {
  std::string key;
  std::string value;
};

// The lines of a survey answer: the text between the first "<BODY>" and the next "</BODY>", line
// feeds and "<B>" removed, "<BR/>" turned into carriage returns, split at carriage returns. Text after
// the last carriage return counts only when not blank; a body with no line break has no lines. A
// text without "<BODY>" has no lines.
std::vector<SurveyLine> survey_lines(std::string_view upper_text);

// FIND_DATO_ENCUESTA: the value of the first line whose key begins with `name`, else "".
std::string FIND_DATO_ENCUESTA(const std::vector<SurveyLine>& lines, std::string_view name);

// GET_VECTOR: the pieces of `text` between commas, each trimmed.
std::vector<std::string> GET_VECTOR(std::string_view text);

// DO_MATCH: whether some trimmed element of `a` begins with some trimmed element of `b` (the prefix
// rule, so an empty element of `b` matches anything).
bool DO_MATCH(const std::vector<std::string>& a, const std::vector<std::string>& b);

// GET_INFO_RESPUESTA: the options of an item (the pieces of its option texts up to and including
// each "]"), the option numbers chosen by the answer (those n of the comma-separated answer with
// 1 <= n <= options), and the chosen texts each preceded by a blank.
struct AnswerInfo {
  std::vector<std::string> options;
  std::vector<int> chosen;
  std::string description;
};
AnswerInfo GET_INFO_RESPUESTA(std::string_view option_texts, std::string_view answer);

// The score of an answer to an item of `weight` with `options` options: one option k chosen earns
// weight / n * (n - k + 1); several chosen earn weight / n each; none earns 0.
double answer_score(double weight, int options, const std::vector<int>& chosen);

// The numeric value of an answer text, as VAL reads it: leading blanks, a sign and digits with one
// decimal point; 0 when it does not begin with a number.
double answer_number(std::string_view text);

// Whether `address` (trimmed, lower case) is among the comma-separated addresses of `list`,
// compared without regard to case.
bool address_listed(std::string_view list, std::string_view address);

}  // namespace notify::replies
