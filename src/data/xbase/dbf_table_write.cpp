// Changing a DbfTable: field writes, appends, deletion, commits and locks.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "data/xbase/dbf_field_codec.h"
#include "data/xbase/dbf_table.h"
#include "data/xbase/file_io.h"
#include "data/xbase/file_lock.h"
#include "data/xbase/fpt_file.h"
#include "base/runtime_error.h"

namespace data {
namespace {

// Written straight after the last record's bytes to mark where the records end;
// write_record_bytes() sends it only when asked to.
constexpr std::byte kEndOfFile{0x1A};

// Reads errno, so it must be built right after the failing call, before anything else can
// overwrite errno.
Error io_error(const std::filesystem::path& path, const std::string& what) {
  return table_error(TableErrorCode::Io, what + " " + path.string() + ": " + std::strerror(errno));
}

// Releases the append lock when an append leaves early.
class HeaderLockGuard {
 public:
  // Holds one lock byte at `offset` and unlocks it on destruction, so every return from append()
  // releases the append lock, including the error returns after it was taken.
  HeaderLockGuard(int fd, off_t offset) : m_fd(fd), m_offset(offset) {}
  ~HeaderLockGuard() { unlock_bytes(m_fd, m_offset, 1); }
  HeaderLockGuard(const HeaderLockGuard&) = delete;
  HeaderLockGuard& operator=(const HeaderLockGuard&) = delete;

 private:
  int m_fd;
  off_t m_offset;
};

}  // namespace

// The checks run in order (closed, read-only, at EOF, unlocked), so the first one that applies
// names the error. In shared mode a change passes with the file lock, with the record lock on the
// current record, or for a record flagged m_is_new.
Result<void> DbfTable::check_change_allowed() const {
  if (!m_fd) return table_error(TableErrorCode::Io, m_path.string() + " is closed");
  if (is_read_only()) return table_error(TableErrorCode::ReadOnly, m_path.string() + " is open read-only");
  if (m_eof) return table_error(TableErrorCode::AtEof, m_path.string() + " is at end of file; there is no record to change");
  if (m_options.share == Share::Shared && !m_file_locked && m_locked_record != m_recno && !m_is_new) {
    return table_error(TableErrorCode::NotLocked,
                       "record " + std::to_string(m_recno) + " of " + m_path.string() + " is not locked");
  }
  return {};
}

// Copies the record only on the first change, so m_before keeps the bytes the file held across
// many puts; commit() hands it to the index and reads the old memo block from it, and
// discard_changes() restores it.
void DbfTable::prepare_change() {
  if (!m_dirty) {
    m_before = m_record;
    m_dirty = true;
  }
}

Result<void> DbfTable::put(int pos, const Value& value) {
  const std::size_t index = field_index(pos, "FieldPut");
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  const DbfField& field = m_header.fields[index];
  // A memo's text does not go into the record: its stored bytes are queued, and commit() writes
  // them to the memo file and then puts the block number into the field. With flag bit 0x04 set
  // the text is kept as given, otherwise it is encoded into the table's code page.
  if (field.is_memo()) {
    if (field.type != 'M') return table_error(TableErrorCode::BadValue, "field " + field.name + " is read-only here");
    if (!value.is_text() && !value.is_empty()) {
      return table_error(TableErrorCode::BadValue, "field " + field.name + ": a memo field takes text");
    }
    if (!m_memo) return table_error(TableErrorCode::BadFormat, m_path.string() + " has no memo file");
    std::string stored = (field.flags & 0x04) ? value.text() : encode_text(m_code_page, value.text());
    prepare_change();
    // A second put to the same memo before commit replaces the queued bytes, so the memo file is
    // written once per field.
    for (auto& [pending_index, bytes] : m_pending_memos) {
      if (pending_index == index) {
        bytes = std::move(stored);
        return {};
      }
    }
    m_pending_memos.emplace_back(index, std::move(stored));
    return {};
  }
  // When encoding fails the record bytes are untouched, so the dirty flag goes back to what it was
  // and a failed put alone never causes a write.
  const bool was_dirty = m_dirty;
  prepare_change();
  // encode_value() leaves the bytes alone when it fails.
  Result<void> ok = encode_value(field, value, m_code_page,
                                 std::span<std::byte>(m_record).subspan(field.offset, field.width));
  if (!ok) m_dirty = was_dirty;
  return ok;
}

Result<void> DbfTable::put(std::string_view name, const Value& value) {
  const int pos = field_pos(name);
  // An unknown name throws instead of returning an error; a known name goes on to the position
  // overload.
  if (pos == 0) throw RuntimeError("FieldPut", "DBF", m_path.filename().string() + " has no field " + std::string(name));
  return put(pos, value);
}

Result<void> DbfTable::delete_record() {
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  prepare_change();
  // Byte 0 is the deletion flag that is_visible() tests: '*' hides the record from navigation, ' '
  // (recall) shows it again.
  m_record[0] = std::byte{'*'};
  return {};
}

Result<void> DbfTable::recall() {
  if (Result<void> ok = check_change_allowed(); !ok) return ok;
  prepare_change();
  m_record[0] = std::byte{' '};
  return {};
}

Result<void> DbfTable::write_record_bytes(std::uint32_t recno, std::span<const std::byte> record,
                                          bool with_eof_marker) {
  // Records follow the header back to back: with header_length 264 and record_length 50, record 3
  // starts at 264 + 2 * 50 = 364.
  const off_t offset = static_cast<off_t>(m_header.header_length) +
                       static_cast<off_t>(recno - 1) * static_cast<off_t>(m_header.record_length);
  // The end-of-file marker goes out with the last record in one write; the next append
  // overwrites it.
  const bool written = with_eof_marker ? write_exact(m_fd.get(), record, kEndOfFile, offset)
                                       : write_exact(m_fd.get(), record.data(), record.size(), offset);
  if (!written) return io_error(m_path, "cannot write record " + std::to_string(recno) + " of");
  // The probe is dropped and the read-ahead copy is updated in place, so navigation never reads
  // the old bytes of a record this table just wrote.
  if (recno == m_probe_recno) forget_probe();
  if (recno >= m_window_first && recno < m_window_first + m_window_count) {
    std::memcpy(m_window.data() + static_cast<std::size_t>(recno - m_window_first) * record.size(), record.data(),
                record.size());
  }
  return {};
}

// Writes 7 bytes at offset 1 in one call: year, month and day of the last update, then the 32-bit
// record count. The in-memory header takes the date only after the write succeeds.
Result<void> DbfTable::write_header_counts() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Visual FoxPro tables count the year modulo 100, the others from 1900.
  const int year = m_header.is_visual_foxpro() ? local.tm_year % 100 : local.tm_year;
  unsigned char bytes[7] = {static_cast<unsigned char>(year), static_cast<unsigned char>(local.tm_mon + 1),
                            static_cast<unsigned char>(local.tm_mday)};
  const std::uint32_t count = m_header.record_count;
  // For example, a count of 300 goes out as 0x2C 0x01 0x00 0x00.
  std::memcpy(bytes + 3, &count, sizeof count);  // Little-endian, like the machine.
  if (!write_exact(m_fd.get(), bytes, sizeof bytes, 1)) return io_error(m_path, "cannot write header of");
  m_header.update_year = bytes[0];
  m_header.update_month = bytes[1];
  m_header.update_day = bytes[2];
  m_header_dirty = false;
  return {};
}

// Nothing is written unless a change was made. The record goes out after its memos, and the index
// is updated last.
Result<void> DbfTable::commit() {
  if (!m_dirty || !m_fd) return {};
  // Memos first, so the record never points at a memo that is not there yet.
  for (const auto& [index, bytes] : m_pending_memos) {
    const DbfField& field = m_header.fields[index];
    // A new record has no earlier memo, so it passes block 0. Otherwise the block the stored
    // record named goes to the memo file's write(), and an empty text just stores block 0 without
    // writing.
    const std::uint32_t old_block = m_is_new ? 0 : decode_memo_block(field, raw_field(m_before, field));
    std::uint32_t block = 0;
    if (!bytes.empty()) {
      Result<std::uint32_t> written = m_memo->write(old_block, bytes);
      if (!written) return written.error();
      block = *written;
    }
    encode_memo_block(field, block, std::span<std::byte>(m_record).subspan(field.offset, field.width));
  }
  m_pending_memos.clear();
  // The end-of-file marker goes out only for a new exclusive-mode record that is still the last
  // one. Shared appends already wrote it in append().
  const bool is_last = m_recno == m_header.record_count;
  if (Result<void> ok = write_record_bytes(m_recno, m_record, m_is_new && is_last); !ok) return ok;
  const bool was_new = m_is_new || m_keys_pending;
  m_is_new = false;
  m_keys_pending = false;
  m_dirty = false;
  if (m_index) {
    // A new row gives its keys to the index once, as added. A changed row goes as changed only
    // when its bytes differ, so rewriting the same values costs no index work.
    if (was_new) return m_index->record_added(m_recno, m_record);
    if (m_before != m_record) return m_index->record_changed(m_recno, m_before, m_record);
  }
  return {};
}

// A new record stays dirty, so the next commit still writes it once as the blank record and adds
// its keys.
void DbfTable::discard_changes() {
  if (!m_dirty) return;
  m_pending_memos.clear();
  if (m_is_new || m_keys_pending) {
    m_record = m_blank;  // Still to be written once, as the blank record it was appended as.
    return;
  }
  m_record = m_before;
  m_dirty = false;
}

Result<void> DbfTable::append() {
  if (!m_fd) return table_error(TableErrorCode::Io, m_path.string() + " is closed");
  if (is_read_only()) return table_error(TableErrorCode::ReadOnly, m_path.string() + " is open read-only");
  if (Result<void> ok = commit(); !ok) return ok;
  clear_window();
  m_found = false;
  // In exclusive mode the count grows only in memory. The record reaches the file at commit (with
  // the marker, being last), and the count and date reach it at flush or close.
  if (m_options.share == Share::Exclusive) {
    // Nobody else has the file: the record and the header are written once, at commit
    // and at flush.
    m_header.record_count += 1;
    m_header_dirty = true;
    m_recno = m_header.record_count;
    m_record = m_blank;
    m_before = m_blank;
    m_is_new = true;
    m_dirty = true;
    m_eof = m_bof = false;
    return {};
  }
  const off_t append_lock = m_lock_offsets.append();
  if (!lock_bytes(m_fd.get(), append_lock, 1, LockKind::Exclusive)) {
    return table_error(TableErrorCode::Locked, m_path.string() + ": another program holds the append lock");
  }
  HeaderLockGuard header_lock(m_fd.get(), append_lock);
  // The count is re-read under the append lock, so two programs never take the same number: a
  // header counting 10 gives record 11, locked, written blank with the marker, and the header then
  // says 11.
  refresh_record_count();
  const std::uint32_t recno = m_header.record_count + 1;
  // Under the file lock no record lock is needed.
  if (!m_file_locked) {
    release_record_lock();
    const off_t record_lock = m_lock_offsets.record(recno);
    if (!lock_bytes(m_fd.get(), record_lock, 1, LockKind::Exclusive)) {
      return table_error(TableErrorCode::Locked, m_path.string() + ": record " + std::to_string(recno) + " is locked");
    }
    m_locked_record = recno;
    m_record_lock_byte = record_lock;
  }
  if (Result<void> ok = write_record_bytes(recno, m_blank, true); !ok) return ok;
  m_header.record_count = recno;
  if (Result<void> ok = write_header_counts(); !ok) return ok;
  m_recno = recno;
  m_record = m_blank;
  m_eof = m_bof = false;
  // The row's keys reach the index once, at its first commit, with the values the caller
  // puts in (still under the record lock), rather than as blank keys now that the commit
  // would take out again. A program killed in between leaves a blank row the index lacks
  // (a reindex mends it), never an index entry without its row.
  m_before = m_blank;
  m_keys_pending = m_index != nullptr;
  // Without an index the blank row in the file is already complete, so nothing stays pending.
  m_dirty = m_keys_pending;
  return {};
}

Result<void> DbfTable::flush() {
  if (!m_fd) return {};
  if (Result<void> ok = commit(); !ok) return ok;
  if (m_header_dirty) {
    if (Result<void> ok = write_header_counts(); !ok) return ok;
  }
  if (m_index) return m_index->flush();
  return {};
}

// In exclusive mode no byte was locked, so only the bookkeeping is reset.
void DbfTable::release_record_lock() {
  if (m_locked_record != 0 && m_options.share == Share::Shared && m_fd) {
    unlock_bytes(m_fd.get(), m_record_lock_byte, 1);
  }
  m_locked_record = 0;
}

bool DbfTable::lock_record(std::uint32_t recno) {
  if (!m_fd || recno == 0) return false;
  // Exclusive mode and the file lock cover every record, so only the number is noted and the call
  // always succeeds.
  if (m_options.share == Share::Exclusive || m_file_locked) {
    m_locked_record = recno;
    return true;
  }
  if (is_read_only()) return false;
  if (m_locked_record == recno) return true;
  // Pending changes are committed while the old lock still covers them; a failed commit keeps the
  // old lock and reports false.
  if (!commit()) return false;
  release_record_lock();
  const off_t record_lock = m_lock_offsets.record(recno);
  if (!lock_bytes(m_fd.get(), record_lock, 1, LockKind::Exclusive)) return false;
  m_locked_record = recno;
  m_record_lock_byte = record_lock;
  // Another program may have changed the record just before releasing it.
  forget_probe();
  // Reloads the current record under the new lock, so later changes start from the bytes other
  // programs left.
  if (recno == m_recno && !m_eof && !m_dirty) (void)load(recno, false);
  return true;
}

bool DbfTable::lock_file() {
  if (!m_fd) return false;
  if (m_options.share == Share::Exclusive || m_file_locked) return true;
  // Read-only tables take no file lock, and a failed commit keeps the record lock it still needs.
  if (is_read_only() || !commit()) return false;
  release_record_lock();
  if (!lock_bytes(m_fd.get(), m_lock_offsets.file_start(), m_lock_offsets.file_length(), LockKind::Exclusive))
    return false;
  m_file_locked = true;
  m_file_lock_range = {m_lock_offsets.file_start(), m_lock_offsets.file_length()};
  forget_probe();
  // The current record is reloaded now that no other program can change it.
  if (!m_eof && !m_dirty) (void)load(m_recno, false);
  return true;
}

bool DbfTable::is_locked(std::uint32_t recno) const {
  // Record 0 never counts as locked, since lock_record() refuses it.
  return m_options.share == Share::Exclusive || m_file_locked || (recno != 0 && recno == m_locked_record);
}

Result<void> DbfTable::unlock() {
  // When the commit fails the locks are kept, so the caller can retry with the changes still
  // covered.
  if (Result<void> ok = commit(); !ok) return ok;
  release_record_lock();
  if (m_file_locked && m_fd) unlock_bytes(m_fd.get(), m_file_lock_range.first, m_file_lock_range.second);
  m_file_locked = false;
  return {};
}

}  // namespace data
