/*
 * Turns an expression string into tokens one at a time. Each call to next skips blanks, looks at
 * the current character and the one after it, and either hands off to a reader for numbers, quoted
 * texts, braced dates and dotted words, or builds an operator token directly. Every token is
 * finished by make, the only step that moves the cursor m_at past the token. Tokens hold views
 * into the source text. Errors report a one-based position.
 */
#include "data/xbase/expr_lexer.h"

#include <cstdio>
#include <cstdlib>

#include "data/xbase/expr_node.h"
#include "base/text.h"

namespace data {
namespace {

// ASCII only: the bytes of a UTF-8 letter are not name characters, so such a letter reaches the
// unexpected-character error in next.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Positions are kept zero-based but reported one-based, so an error at offset 0 reads "at position
// 1".
Error syntax_error(std::string what, std::size_t position) {
  return Error{kExprSyntaxError, std::move(what) + " at position " + std::to_string(position + 1)};
}

}  // namespace

// Sets m_at to start + length, so the zero-length End token leaves the cursor at the end and every
// later call returns End again.
Token ExprLexer::make(TokenType type, std::size_t start, std::size_t length) {
  Token token;
  token.type = type;
  token.position = start;
  token.spelling = m_text.substr(start, length);
  m_at = start + length;
  return token;
}

Result<Token> ExprLexer::next() {
  while (m_at < m_text.size() &&
         (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' || m_text[m_at] == '\n')) {
    ++m_at;
  }
  const std::size_t start = m_at;
  if (start >= m_text.size()) return make(TokenType::End, start, 0);
  const char c = m_text[start];
  // At the last character `following` is '\0', which matches no second operator character, so a
  // trailing '<' lexes as Less.
  const char following = start + 1 < m_text.size() ? m_text[start + 1] : '\0';

  // A point starts a number only before a digit: ".5" is a number, while ".T." and ".AND." go to
  // read_dot_word.
  if (is_digit(c) || (c == '.' && is_digit(following))) return read_number(start);
  if (c == '.') return read_dot_word(start);
  if (c == '"' || c == '\'') return read_text(start, c);
  if (c == '[') return read_text(start, ']');
  if (c == '{') return read_date(start);
  if (is_name_start(c)) {
    std::size_t end = start;
    while (end < m_text.size() && is_name_char(m_text[end])) ++end;
    Token token = make(TokenType::Name, start, end - start);
    token.text = std::string(token.spelling);
    return token;
  }
  switch (c) {
    case '(':
      return make(TokenType::LeftParen, start, 1);
    case ')':
      return make(TokenType::RightParen, start, 1);
    case ',':
      return make(TokenType::Comma, start, 1);
    case '+':
      return make(TokenType::Plus, start, 1);
    case '-':
      // "->" is taken whole, so it never lexes as Minus followed by Greater.
      return following == '>' ? make(TokenType::Arrow, start, 2) : make(TokenType::Minus, start, 1);
    case '*':
      return make(TokenType::Star, start, 1);
    case '/':
      return make(TokenType::Slash, start, 1);
    case '%':
      return make(TokenType::Percent, start, 1);
    case '$':
      return make(TokenType::Dollar, start, 1);
    case '#':
      return make(TokenType::NotEqual, start, 1);
    case '=':
      return following == '=' ? make(TokenType::ExactEqual, start, 2) : make(TokenType::Equal, start, 1);
    case '!':
      return following == '=' ? make(TokenType::NotEqual, start, 2) : make(TokenType::Not, start, 1);
    case '<':
      if (following == '=') return make(TokenType::LessEqual, start, 2);
      if (following == '>') return make(TokenType::NotEqual, start, 2);
      return make(TokenType::Less, start, 1);
    case '>':
      return following == '=' ? make(TokenType::GreaterEqual, start, 2) : make(TokenType::Greater, start, 1);
    default:
      break;
  }
  // The quoted character is one whole UTF-8 sequence, so a multi-byte letter appears intact in the
  // message.
  const std::size_t size = utf8_offset(m_text.substr(start), 1);
  return syntax_error("unexpected character '" + std::string(m_text.substr(start, size)) + "'", start);
}

// Digits, then at most one point and its fraction; `decimals` counts the fraction digits as
// written, so "4.50" gives 4.5 with 2 decimals, "12." gives 12 with 0 and ".5" gives 0.5 with 1.
Result<Token> ExprLexer::read_number(std::size_t start) {
  std::size_t end = start;
  while (end < m_text.size() && is_digit(m_text[end])) ++end;
  int decimals = 0;
  // "1.AND." is 1 followed by .AND.: a point belongs to the number only before a digit or
  // when no letter follows.
  if (end < m_text.size() && m_text[end] == '.' &&
      !(end + 1 < m_text.size() && is_name_start(m_text[end + 1]))) {
    ++end;
    while (end < m_text.size() && is_digit(m_text[end])) {
      ++end;
      ++decimals;
    }
  }
  Token token = make(TokenType::Number, start, end - start);
  // The spelling is copied because a string_view need not end in a null byte; it holds only digits
  // and one point, so strtod reads all of it.
  token.number = std::strtod(std::string(token.spelling).c_str(), nullptr);
  token.decimals = decimals;
  return token;
}

// There are no escapes: the text ends at the first closing character, so a text holding a double
// quote must be written in '…' or […].
Result<Token> ExprLexer::read_text(std::size_t start, char close) {
  const std::size_t end = m_text.find(close, start + 1);
  if (end == std::string_view::npos) return syntax_error("unclosed text", start);
  Token token = make(TokenType::Text, start, end + 1 - start);
  token.text = std::string(m_text.substr(start + 1, end - start - 1));
  return token;
}

Result<Token> ExprLexer::read_date(std::size_t start) {
  const std::size_t end = m_text.find('}', start + 1);
  if (end == std::string_view::npos) return syntax_error("unclosed date", start);
  Token token = make(TokenType::Date, start, end + 1 - start);
  const std::string inside = ALLTRIM(m_text.substr(start + 1, end - start - 1));
  // Returned with token.date left at its default, so {}, { / / } and {^} all give the blank date.
  if (inside.empty() || inside.find_first_not_of(" /^-.") == std::string::npos) return token;  // Blank date.
  if (inside[0] == '^') {
    // {^yyyy-mm-dd}, with "-", "/" or "." between the parts; a time after it is ignored.
    const std::string digits = ALLTRIM(std::string_view(inside).substr(1));
    int year = 0, month = 0, day = 0;
    char separator1 = 0, separator2 = 0;
    int consumed = 0;
    // A return of 5 means all three numbers and both separators were read; the separators must be
    // the same, so {^2026-12/11} is rejected. {^2026-12-11} gives year 2026, month 12, day 11.
    if (std::sscanf(digits.c_str(), "%4d%c%2d%c%2d%n", &year, &separator1, &month, &separator2, &day,
                    &consumed) != 5 ||
        separator1 != separator2 || (separator1 != '-' && separator1 != '/' && separator1 != '.')) {
      return syntax_error("invalid date {" + inside + "}", start);
    }
    token.date = Date::from_ymd(year, month, day);
    // A blank result from from_ymd means the parts form no date, and that is reported as an error
    // rather than kept as a blank date.
    if (token.date.is_blank()) return syntax_error("invalid date {" + inside + "}", start);
    return token;
  }
  token.date = CTOD(inside);
  return token;
}

Result<Token> ExprLexer::read_dot_word(std::size_t start) {
  std::size_t end = start + 1;
  while (end < m_text.size() && is_name_char(m_text[end])) ++end;
  if (end == start + 1 || end >= m_text.size() || m_text[end] != '.')
    return syntax_error("unexpected '.'", start);
  const std::string word = UPPER(m_text.substr(start + 1, end - start - 1));
  // The token starts as Logical and is retyped only for the three operator words, so ".and."
  // becomes And with its spelling kept as written.
  Token token = make(TokenType::Logical, start, end + 1 - start);
  if (word == "T" || word == "Y") {
    token.logical = true;
  } else if (word == "F" || word == "N") {
    token.logical = false;
  } else if (word == "AND") {
    token.type = TokenType::And;
  } else if (word == "OR") {
    token.type = TokenType::Or;
  } else if (word == "NOT") {
    token.type = TokenType::Not;
  } else {
    return syntax_error("unknown word ." + word + ".", start);
  }
  return token;
}

}  // namespace data
