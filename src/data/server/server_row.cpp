/*
 * Translates between DBF-style record bytes and PostgreSQL column text. server_field_param turns
 * one field's stored bytes into a statement parameter, set_server_field writes a column's text
 * back into those bytes, and ServerRecordSource shows a ServerRecord to the expression evaluator.
 * Both directions go through the DBF field codec, so a value read back holds the bytes the field
 * would hold in a DBF file.
 */
#include "data/server/server_row.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/date.h"
#include "base/name_case.h"
#include "data/xbase/dbf_field_codec.h"

namespace data {
namespace {

std::string_view raw(const DbfField& field, const ServerRecord& record) {
  // The field's offset and width index into the record bytes, which must reach at least offset
  // plus width.
  return std::string_view(reinterpret_cast<const char*>(record.bytes.data()) + field.offset, field.width);
}

std::span<std::byte> dest(const DbfField& field, ServerRecord& record) {
  return std::span<std::byte>(record.bytes).subspan(field.offset, field.width);
}

void put_bytes(std::span<std::byte> to, std::string_view from) {
  // Copies at most the destination's width; a shorter source leaves the rest as blank_field set
  // it.
  std::memcpy(to.data(), from.data(), std::min(to.size(), from.size()));
}

std::string trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(' ');
  // Only spaces are cut, at both ends; an all-space text gives "".
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

PgParam server_field_param(const DbfField& field, CodePage page, const ServerRecord& record, std::size_t index) {
  const std::string_view stored = raw(field, record);
  switch (field.type) {
    case 'C':
      // A C field with flag bit 0x04 goes as bytea with its bytes unchanged; any other is decoded
      // from the table's code page.
      return (field.flags & 0x04) ? PgConnection::bytea_param(stored) : decode_text(page, stored);
    case 'M':
      if (record.memos[index].empty()) return std::nullopt;
      return record.memos[index];
    case 'N':
    case 'F': {
      // A blank number is NULL, not 0.
      if (trim(stored).empty()) return std::nullopt;
      // The number as the field shows it, so that reading it back gives the same bytes.
      const std::string text = trim(format_number(decode_number(field, stored), field.width, field.decimals));
      return text.empty() ? std::nullopt : PgParam(text);
    }
    case 'D': {
      const Date date = decode_date(stored);
      if (date.is_blank()) return std::nullopt;
      const std::string s = DTOS(date);
      // DTOS gives YYYYMMDD, rewritten as YYYY-MM-DD, the ISO form open() set as the session's
      // datestyle.
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    }
    case 'L':
      // The first byte decides: T, t, Y or y is true, F, f, N or n false, and a blank or other
      // byte NULL.
      switch (stored.empty() ? ' ' : stored[0]) {
        case 'T': case 't': case 'Y': case 'y': return std::string("t");
        case 'F': case 'f': case 'N': case 'n': return std::string("f");
        default: return std::nullopt;
      }
    case 'I': {
      std::int32_t value = 0;
      std::memcpy(&value, stored.data(), sizeof value);
      return std::to_string(value);
    }
    case 'B': {
      double value = 0;
      std::memcpy(&value, stored.data(), sizeof value);
      char text[40];
      // %.17g keeps enough digits for the text to read back as the same double.
      std::snprintf(text, sizeof text, "%.17g", value);
      return std::string(text);
    }
    default:
      return PgConnection::bytea_param(stored);
  }
}

void set_server_field(const DbfField& field, CodePage page, std::string_view text, bool is_null,
                      ServerRecord& record, std::size_t index) {
  std::span<std::byte> to = dest(field, record);
  if (field.type == 'M') {
    // Memos live beside the record bytes; NULL becomes an empty memo.
    record.memos[index] = is_null ? std::string() : std::string(text);
    return;
  }
  // The field is blanked first, so NULL and short values leave it blank-padded.
  blank_field(field, to);
  if (is_null) return;
  switch (field.type) {
    case 'C': {
      if (field.flags & 0x04) {
        put_bytes(to, PgConnection::bytea_bytes(text));
        return;
      }
      std::string stored;
      encode_text(page, text, stored, field.width);
      put_bytes(to, stored);
      return;
    }
    case 'N':
    case 'F': {
      // Right-aligned as the field's width shows numbers; a longer text is formatted again.
      std::string number(text);
      // A text wider than the field is parsed and formatted to its width and decimals again; if it
      // still does not fit, the field stays blank.
      if (number.size() > field.width) number = trim(format_number(std::strtod(number.c_str(), nullptr), field.width, field.decimals));
      // Right-aligned: "12.5" in a field of width 8 starts at byte 4 of the field.
      if (number.size() <= field.width) put_bytes(to.subspan(field.width - number.size()), number);
      return;
    }
    case 'D': {
      // YYYY-MM-DD as YYYYMMDD.
      if (text.size() >= 10) {
        const std::string s = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
        put_bytes(to, s);
      }
      return;
    }
    case 'L':
      // Only "t" gives T; any other text gives F.
      put_bytes(to, text == "t" ? "T" : "F");
      return;
    case 'I': {
      const auto value = static_cast<std::int32_t>(std::strtol(std::string(text).c_str(), nullptr, 10));
      std::memcpy(to.data(), &value, std::min(to.size(), sizeof value));
      return;
    }
    case 'B': {
      const double value = std::strtod(std::string(text).c_str(), nullptr);
      std::memcpy(to.data(), &value, std::min(to.size(), sizeof value));
      return;
    }
    default:
      put_bytes(to, PgConnection::bytea_bytes(text));
      return;
  }
}

int ServerRecordSource::field_index(std::string_view alias, std::string_view name) const {
  // A non-empty alias must match this source's alias once upper-cased; names compare upper case
  // with the fields, and the first match wins.
  if (!alias.empty() && upper_ascii(alias) != m_alias) return -1;
  const std::string wanted = upper_ascii(name);
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    if (m_fields[i].name == wanted) return static_cast<int>(i);
  }
  return -1;
}

FieldInfo ServerRecordSource::field_info(int index) const {
  const DbfField& f = m_fields[static_cast<std::size_t>(index)];
  return FieldInfo{f.type, f.width, f.decimals};
}

Value ServerRecordSource::field(int index) const {
  const DbfField& f = m_fields[static_cast<std::size_t>(index)];
  // A memo's value comes from the memo text at the same index, not from the record bytes.
  if (f.is_memo()) return Value(m_record->memos[static_cast<std::size_t>(index)]);
  return decode_value(f, raw(f, *m_record), m_page);
}

// The deletion flag is byte 0; an empty record counts as not deleted.
bool ServerRecordSource::deleted() const { return !m_record->bytes.empty() && m_record->bytes[0] == std::byte{'*'}; }

std::string ServerRecordSource::stored_text(std::string_view text) const { return encode_text(m_page, text); }

void ServerRecordSource::append_stored_text(std::string_view text, std::string& out) const {
  encode_text(m_page, text, out);
}

}  // namespace data
