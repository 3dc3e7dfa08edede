#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page.h"
#include "data/server/pg_connection.h"
#include "data/xbase/dbf_header.h"
#include "data/xbase/expr_field_source.h"

namespace data {

// One row of a server table held as the suite's other programs store it in a DBF record: the
// fields' bytes in the table's code page (deletion flag first) and the memo texts beside them.
// Keeping the same bytes means a value put on the server reads back exactly as from a DBF file
// (cut, padded, rounded, characters the code page lacks shown as "?"), and the key bytes of the
// tags come out of the same expression evaluator as the CDX keys.
struct ServerRecord {
  std::vector<std::byte> bytes;    // Record bytes; bytes[0] is ' ' or '*'.
  std::vector<std::string> memos;  // UTF-8 text of each field position that is a memo, else "".
};

// The column value of field `field` of `record` as a statement parameter; NULL for a blank
// number, date or logical and an empty memo.
PgParam server_field_param(const DbfField& field, CodePage page, const ServerRecord& record, std::size_t index);
// Sets field `index` of `record` from a column's text (`is_null` for NULL).
void set_server_field(const DbfField& field, CodePage page, std::string_view text, bool is_null,
                      ServerRecord& record, std::size_t index);

// The fields of one ServerRecord as key and FOR expressions read them.
class ServerRecordSource final : public FieldSource {
 public:
  // Requires: `fields` outlives the source.
  ServerRecordSource(const std::vector<DbfField>& fields, CodePage page, std::string alias)
      : m_fields(fields), m_page(page), m_alias(std::move(alias)) {}

  // Requires: `record` stays alive while expressions are evaluated on it.
  void set_record(const ServerRecord* record, std::uint32_t recno) {
    m_record = record;
    m_recno = recno;
  }

  int field_index(std::string_view alias, std::string_view name) const override;
  FieldInfo field_info(int index) const override;
  Value field(int index) const override;
  bool deleted() const override;
  std::uint32_t recno() const override { return m_recno; }
  std::string stored_text(std::string_view text) const override;
  void append_stored_text(std::string_view text, std::string& out) const override;

 private:
  const std::vector<DbfField>& m_fields;
  CodePage m_page;
  std::string m_alias;
  const ServerRecord* m_record = nullptr;
  std::uint32_t m_recno = 0;
};

}  // namespace data
