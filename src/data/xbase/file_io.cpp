/*
 * Positional read and write helpers that loop until the whole transfer is done, retrying system
 * calls interrupted by signals, so callers never see a short transfer except at end of file.
 */
#include "data/xbase/file_io.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace data {

ssize_t read_some(int fd, void* buffer, std::size_t length, off_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, out + done, length - done, offset + static_cast<off_t>(done));
    // An interrupted call transferred nothing, so it is simply repeated at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // Zero bytes means end of file; the shorter count is returned rather than an error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool read_exact(int fd, void* buffer, std::size_t length, off_t offset) {
  // Cleared so that a false caused by end of file leaves errno at 0, which callers can tell apart
  // from a real error.
  errno = 0;
  return read_some(fd, buffer, length, offset) == static_cast<ssize_t>(length);
}

bool write_exact(int fd, const void* buffer, std::size_t length, off_t offset) {
  const auto* in = static_cast<const char*>(buffer);
  while (length > 0) {
    const ssize_t n = ::pwrite(fd, in, length, offset);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write is treated as failure too, so the loop cannot spin forever.
    if (n <= 0) return false;
    in += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool write_exact(int fd, std::span<const std::byte> bytes, std::byte trailer, off_t offset) {
  iovec parts[2] = {{const_cast<std::byte*>(bytes.data()), bytes.size()}, {&trailer, 1}};
  ssize_t n = 0;
  do {
    n = ::pwritev(fd, parts, 2, offset);
  } while (n < 0 && errno == EINTR);
  // The usual case: data and trailer written by one call.
  if (n == static_cast<ssize_t>(bytes.size() + 1)) return true;
  if (n < 0) return false;
  // A short write: finish it piece by piece.
  const auto done = static_cast<std::size_t>(n);
  // If 40 of 100 bytes went out, bytes 40 to 99 follow at offset + 40, then the trailer at offset
  // + 100. When all data but not the trailer went out, only the trailer is written.
  if (done < bytes.size() && !write_exact(fd, bytes.data() + done, bytes.size() - done, offset + n)) return false;
  return write_exact(fd, &trailer, 1, offset + static_cast<off_t>(bytes.size()));
}

}  // namespace data
