/*
 * Presents one stored record's bytes to the expression evaluator through the FieldSource
 * interface, leaving field lookup and decoding to the DbfTable it wraps. Field indexes are
 * zero-based here while the table's are one-based, so each method shifts by one.
 */
#include "data/xbase/cdx_record_source.h"

#include <cctype>

#include "base/code_page.h"

namespace data {
namespace {

// Byte-wise comparison of alias names, ignoring case.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

CdxRecordSource::CdxRecordSource(const DbfTable& table, std::string alias) : m_table(table), m_alias(std::move(alias)) {}

int CdxRecordSource::field_index(std::string_view alias, std::string_view name) const {
  // An empty alias means an unqualified field; any other alias must name this table, else -1.
  if (!alias.empty() && !same_name(alias, m_alias)) return -1;
  return m_table.field_pos(name) - 1;
}

FieldInfo CdxRecordSource::field_info(int index) const {
  const DbfField& f = m_table.field(index + 1);
  return FieldInfo{f.type, f.width, f.decimals};
}

Value CdxRecordSource::field(int index) const { return m_table.decode_field(m_record, index + 1); }

void CdxRecordSource::append_field_text(int index, std::string& out) const {
  const DbfField& f = m_table.field(index + 1);
  // Character fields are decoded straight from their raw bytes in the table's code page; other
  // types go through the decoded Value's text.
  if (f.type != 'C') {
    out += field(index).text();
    return;
  }
  out += decode_text(m_table.code_page(), DbfTable::raw_field(m_record, f));
}

// An empty record counts as not deleted; '*' in its first byte marks a deleted one.
bool CdxRecordSource::deleted() const { return !m_record.empty() && m_record[0] == std::byte{'*'}; }

std::string CdxRecordSource::stored_text(std::string_view text) const {
  return encode_text(m_table.code_page(), text);
}

// Keys are built through this one: a key holds the table's own bytes, whatever its code page.
void CdxRecordSource::append_stored_text(std::string_view text, std::string& out) const {
  encode_text(m_table.code_page(), text, out);
}

}  // namespace data
