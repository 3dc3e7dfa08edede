#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/value.h"
#include "data/order_scope.h"
#include "data/xbase/table_types.h"

namespace data {

// One open table of the suite and the record pointer of the work area that holds it, whatever
// stores it: the DBF/CDX files of a shared folder (LocalTable) or a database server. Everything
// above the data layer reaches tables through this interface and the handles built on it; the
// descriptors it speaks (Share, FieldSpec, SeekMode, TableErrorCode) are the engine's, shared by
// every back end.
//
// Navigation hides deleted rows. Past the last row the pointer sits on a phantom blank row
// (rec_no() == last_rec() + 1, eof() true). Field changes collect in the current row and reach
// storage when the pointer moves, on commit(), unlock(), flush() and close(); in shared mode a
// change needs the record lock or the file lock, which other programs of the suite see. Taking a
// record lock releases the table's other record lock.
//
// Failures are results with a TableErrorCode; nothing is written half. Not thread-safe.
class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  virtual ~Table() = default;

  // Commits, flushes, releases the locks and closes. The table is unusable afterwards.
  virtual Result<void> close() = 0;

  // ---- Structure ----
  virtual const std::filesystem::path& path() const = 0;
  virtual Share share() const = 0;
  virtual bool is_read_only() const = 0;
  virtual int field_count() const = 0;
  // 1-based position of a field (case-insensitive), 0 when the table has no such field.
  virtual int field_pos(std::string_view name) const = 0;
  // Requires: 1 <= pos <= field_count().
  virtual FieldSpec field(int pos) const = 0;
  virtual TableStructure structure() const = 0;

  // ---- Position ----
  virtual std::uint32_t rec_no() const = 0;
  // The row count; in shared mode as other programs left it.
  virtual std::uint32_t last_rec() = 0;
  virtual bool eof() const = 0;
  virtual bool bof() const = 0;
  virtual bool found() const = 0;
  virtual bool deleted() const = 0;
  virtual Result<void> go_to(std::uint32_t recno) = 0;
  virtual Result<void> go_top() = 0;
  virtual Result<void> go_bottom() = 0;
  virtual Result<void> skip(long count = 1) = 0;
  // Seek in the controlling order (the prefix rule). Fails when no order is controlling.
  virtual Result<bool> seek(const Value& key, SeekMode mode = SeekMode::Exact) = 0;

  // ---- Orders ----
  // Makes the tag of that name controlling; "" means physical order. Fails with
  // TableErrorCode::NoOrder when there is no such tag.
  virtual Result<void> set_order(std::string_view tag) = 0;
  // The controlling tag's name, upper case; "" in physical order.
  virtual std::string order_name() const = 0;
  // The rows of the controlling order whose keys begin with a text from `top` to `bottom` (an
  // empty value leaves that end open); nullptr in physical order. `alias` is the name a key
  // expression may qualify fields with. The scope reads the table's current row and stays valid
  // until the order changes or the table closes.
  virtual Result<std::unique_ptr<OrderScope>> order_scope(const Value& top, const Value& bottom,
                                                          std::string_view alias) = 0;

  // ---- Fields of the current row ----
  // Value by type: C M text (UTF-8, padded as stored), N F I B Y number, D date, L logical.
  // Throws RuntimeError for a field the table lacks or a memo that cannot be read.
  virtual Value get(int pos) const = 0;
  virtual Value get(std::string_view name) const = 0;
  // Writes into the current row. Fails when read-only, at EOF, without the lock in shared mode,
  // or when the value does not fit; the field is left unchanged.
  virtual Result<void> put(int pos, const Value& value) = 0;
  virtual Result<void> put(std::string_view name, const Value& value) = 0;

  // Appends a blank row, makes it current and locks it. Fails with TableErrorCode::Locked when
  // another program holds the append lock.
  virtual Result<void> append() = 0;
  virtual Result<void> delete_record() = 0;
  virtual Result<void> recall() = 0;
  // Writes the current row if it changed.
  virtual Result<void> commit() = 0;
  // Forgets the changes of the current row not yet written.
  virtual void discard_changes() = 0;
  // Commits, and writes what the table keeps besides its rows (header, indexes).
  virtual Result<void> flush() = 0;

  // ---- Locks ----
  virtual bool lock_record(std::uint32_t recno) = 0;
  virtual bool lock_current() = 0;
  virtual bool lock_file() = 0;
  virtual bool is_locked(std::uint32_t recno) const = 0;
  // Commits and releases every lock of this table.
  virtual Result<void> unlock() = 0;
};

}  // namespace data
