#pragma once

#include <filesystem>
#include <memory>

#include "data/table.h"
#include "data/xbase/dbf_table.h"

namespace data {

// A table of a shared folder: the suite's DBF file with its memo file and production index,
// read and written by the table engine under the byte-range locks the suite's other programs
// test. The first back end of Table; open() and create() are the only ways the layers above
// the data layer get one.
class LocalTable final : public Table {
 public:
  // Opens `path`. Fails with TableErrorCode::Busy when another program holds it in a
  // conflicting mode, NotFound when a file is missing, BadFormat when it cannot be read safely.
  static Result<std::unique_ptr<LocalTable>> open(const std::filesystem::path& path,
                                                  const TableOpenOptions& options = {});
  // Creates an empty table (and memo file when a field is M) and opens it. Fails when the
  // structure is invalid or the file exists.
  static Result<std::unique_ptr<LocalTable>> create(const std::filesystem::path& path,
                                                    const TableStructure& structure,
                                                    const TableCreateOptions& options = {});

  explicit LocalTable(std::unique_ptr<DbfTable> table) : m_table(std::move(table)) {}

  // The engine's table, for the data layer's own use (attaching an index, code pages).
  DbfTable& dbf() { return *m_table; }
  const DbfTable& dbf() const { return *m_table; }

  Result<void> close() override { return m_table->close(); }

  const std::filesystem::path& path() const override { return m_table->path(); }
  Share share() const override { return m_table->share(); }
  bool is_read_only() const override { return m_table->is_read_only(); }
  int field_count() const override { return m_table->field_count(); }
  int field_pos(std::string_view name) const override { return m_table->field_pos(name); }
  FieldSpec field(int pos) const override;
  TableStructure structure() const override { return m_table->structure(); }

  std::uint32_t rec_no() const override { return m_table->rec_no(); }
  std::uint32_t last_rec() override { return m_table->last_rec(); }
  bool eof() const override { return m_table->eof(); }
  bool bof() const override { return m_table->bof(); }
  bool found() const override { return m_table->found(); }
  bool deleted() const override { return m_table->deleted(); }
  Result<void> go_to(std::uint32_t recno) override { return m_table->go_to(recno); }
  Result<void> go_top() override { return m_table->go_top(); }
  Result<void> go_bottom() override { return m_table->go_bottom(); }
  Result<void> skip(long count = 1) override { return m_table->skip(count); }
  Result<bool> seek(const Value& key, SeekMode mode = SeekMode::Exact) override { return m_table->seek(key, mode); }

  Result<void> set_order(std::string_view tag) override { return m_table->set_order(tag); }
  std::string order_name() const override;
  Result<std::unique_ptr<OrderScope>> order_scope(const Value& top, const Value& bottom,
                                                  std::string_view alias) override;

  Value get(int pos) const override { return m_table->get(pos); }
  Value get(std::string_view name) const override { return m_table->get(name); }
  Result<void> put(int pos, const Value& value) override { return m_table->put(pos, value); }
  Result<void> put(std::string_view name, const Value& value) override { return m_table->put(name, value); }

  Result<void> append() override { return m_table->append(); }
  Result<void> delete_record() override { return m_table->delete_record(); }
  Result<void> recall() override { return m_table->recall(); }
  Result<void> commit() override { return m_table->commit(); }
  void discard_changes() override { m_table->discard_changes(); }
  Result<void> flush() override { return m_table->flush(); }

  bool lock_record(std::uint32_t recno) override { return m_table->lock_record(recno); }
  bool lock_current() override { return m_table->lock_current(); }
  bool lock_file() override { return m_table->lock_file(); }
  bool is_locked(std::uint32_t recno) const override { return m_table->is_locked(recno); }
  Result<void> unlock() override { return m_table->unlock(); }

 private:
  std::unique_ptr<DbfTable> m_table;
};

}  // namespace data
