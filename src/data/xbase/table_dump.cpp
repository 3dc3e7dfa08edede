/*
 * Turns the current record of a DbfTable into one tab-separated text line. dump_line writes the
 * record number and a deletion mark, then calls dump_field for each field from 1 to field_count().
 * dump_field picks a form by the field's type letter: it uses table accessors for decoded values
 * and the raw stored bytes for N, F, L and T. Text and memo values pass through escaped() so that
 * a record never spans lines.
 */
#include "data/xbase/table_dump.h"

#include <cstdio>

#include "data/xbase/dbf_field_codec.h"
#include "data/xbase/dbf_table.h"

namespace data {
namespace {

// Escapes each character separately. A stored backslash followed by t becomes \\t, which stays
// distinct from an escaped TAB.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Strips leading blanks only, but strips trailing blanks and NUL bytes.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Fixed-point with `decimals` digits: 3.14159 with 2 gives 3.14, and with 0 gives 3.
std::string number_text(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

std::string dump_field(const DbfTable& table, int pos) {
  const DbfField& field = table.field(pos);
  const std::string_view raw = table.raw_field(pos);
  switch (field.type) {
    case 'C': {
      std::string text = table.text(pos);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return escaped(text);
    }
    case 'M': return escaped(table.get(pos).text());
    case 'N':
    case 'F':
    case 'L': return std::string(trimmed(raw));
    case 'D': {
      const Date date = table.date(pos);
      if (date.is_blank()) return "";
      const std::string s = DTOS(date);
      // Inserts dashes after the fourth and sixth characters of the 8-character DTOS text:
      // YYYYMMDD becomes YYYY-MM-DD.
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    }
    case 'I': return number_text(table.number(pos), 0);
    case 'B': return number_text(table.number(pos), field.decimals);
    case 'Y': return number_text(table.number(pos), 4);
    case 'T': return decode_datetime(raw);
    // Any other type is shown only by its byte count, never by its content.
    default: {
      const std::string bytes = table.get(pos).text();
      return "[" + std::to_string(bytes.size()) + " bytes]";
    }
  }
}

std::string dump_line(const DbfTable& table) {
  std::string line = std::to_string(table.rec_no());
  line += table.deleted() ? "\t*" : "\t-";
  for (int pos = 1; pos <= table.field_count(); ++pos) {
    line += '\t';
    line += dump_field(table, pos);
  }
  return line;
}

}  // namespace data
