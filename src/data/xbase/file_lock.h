#pragma once

#include <sys/types.h>

#include <cstdint>

namespace data {

// Byte offsets of the locks the suite's FoxPro-style table drivers test on a DBF file.
// They lie far beyond the data, so locking never stops anyone from reading a row.
//
// Those drivers use one of two schemes, chosen per table by header byte 28 bit 0 (the
// table has a structural index). With the bit set: the header byte below is also the
// append lock, record r's byte counts down from just below it, and the file lock is a
// range under it. With the bit clear: the append lock is the byte 0x40000000, record r's
// byte is 0x40000000 plus the record's own file offset, and the file lock covers the
// range above 0x40000000. The constants below are those of the first scheme.
inline constexpr off_t kHeaderLockOffset = 0x7FFFFFFE;  // Also the append lock.
inline constexpr off_t kFileLockStart = 0x77FFFFFF;
inline constexpr off_t kFileLockLength = 0x07FFFFFF;  // Covers every record lock byte.
// Record r's lock byte counts down from just below the header byte.
constexpr off_t record_lock_offset(std::uint32_t recno) { return kHeaderLockOffset - static_cast<off_t>(recno); }

inline constexpr off_t kUnindexedLockBase = 0x40000000;  // Also the append lock.
inline constexpr off_t kUnindexedFileLockStart = 0x40000001;
inline constexpr off_t kUnindexedFileLockLength = 0x3FFFFFFD;

enum class LockScheme { StructuralIndex, NoStructuralIndex };

// The scheme of a table whose header byte 28 holds `table_flags`.
constexpr LockScheme lock_scheme(std::uint8_t table_flags) {
  return (table_flags & 0x01) ? LockScheme::StructuralIndex : LockScheme::NoStructuralIndex;
}

// The lock bytes of one table under its scheme.
struct LockOffsets {
  LockScheme scheme = LockScheme::StructuralIndex;
  std::uint32_t header_length = 0;
  std::uint32_t record_length = 0;

  off_t append() const { return scheme == LockScheme::StructuralIndex ? kHeaderLockOffset : kUnindexedLockBase; }
  off_t record(std::uint32_t recno) const {
    if (scheme == LockScheme::StructuralIndex) return record_lock_offset(recno);
    return kUnindexedLockBase + static_cast<off_t>(header_length) +
           static_cast<off_t>(recno - 1) * static_cast<off_t>(record_length);
  }
  off_t file_start() const { return scheme == LockScheme::StructuralIndex ? kFileLockStart : kUnindexedFileLockStart; }
  off_t file_length() const {
    return scheme == LockScheme::StructuralIndex ? kFileLockLength : kUnindexedFileLockLength;
  }
};

enum class LockKind { Shared, Exclusive };
enum class LockWait { No, Yes };

// Locks bytes [offset, offset + length) of the open file description behind `fd`. These
// are open-file-description locks: two descriptors opened separately, even in this
// process, exclude each other, and closing another descriptor of the same file does not
// drop them. Returns false when another holder has a conflicting lock (or, with
// LockWait::No, would make us wait) and when the system refuses (a read-only descriptor
// cannot take an exclusive lock).
bool lock_bytes(int fd, off_t offset, off_t length, LockKind kind, LockWait wait = LockWait::No);
// Releases exactly the range locked before.
void unlock_bytes(int fd, off_t offset, off_t length);

// Takes the whole-file share lock that keeps a shared open and an exclusive open of the
// same table apart (other programs on this machine take the same). False when the
// conflicting lock is held elsewhere.
bool lock_whole_file(int fd, LockKind kind);

}  // namespace data
