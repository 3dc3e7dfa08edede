/*
 * Walks every record from 1 to the header's last record number and collects one line per problem.
 * It reports the table's open warning, a record that cannot be read (which ends the walk), a
 * deletion flag other than blank or '*', and memo fields that point at a memo when the table has
 * no memo file or whose block the memo file fails to read. Memo fields are gathered from the
 * header once, so each record only decodes those.
 */
#include "data/xbase/dbf_verify.h"

#include "data/xbase/dbf_field_codec.h"
#include "data/xbase/fpt_file.h"

namespace data {

std::vector<std::string> verify_dbf_table(DbfTable& table) {
  std::vector<std::string> problems;
  if (!table.open_warning().empty()) problems.push_back("table: " + table.open_warning());
  std::vector<const DbfField*> memos;
  for (const DbfField& field : table.header().fields)
    if (field.is_memo()) memos.push_back(&field);
  const FptFile* memo_file = table.memo_file();
  const std::uint32_t records = table.last_rec();
  for (std::uint32_t recno = 1; recno <= records; ++recno) {
    Result<std::vector<std::byte>> bytes = table.read_record(recno);
    if (!bytes) {
      problems.push_back("table: " + bytes.error().text);
      // Once one read fails, the remaining records are not checked.
      break;
    }
    const std::string where = "table: record " + std::to_string(recno) + ": ";
    const auto flag = static_cast<char>((*bytes)[0]);
    if (flag != ' ' && flag != '*') problems.push_back(where + "deletion flag " + std::to_string(flag & 0xFF));
    for (const DbfField* field : memos) {
      const std::uint32_t block = decode_memo_block(*field, DbfTable::raw_field(*bytes, *field));
      // A block of 0 is skipped without consulting the memo file.
      if (block == 0) continue;
      if (!memo_file) {
        problems.push_back(where + field->name + " points to a memo, but there is no memo file");
        continue;
      }
      if (Result<std::string> memo = memo_file->read(block); !memo)
        problems.push_back(where + field->name + ": " + memo.error().text);
    }
  }
  return problems;
}

}  // namespace data
