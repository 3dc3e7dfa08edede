#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace data {

// A read-only shared memory map of the first bytes of a file, unmapped on destruction.
// Pages written through the descriptor (pwrite), by this process or another, show
// through at once, because both go through the same page cache. Reading past the end
// of the file through the map would fault, so the map tells the bytes the file was
// known to hold (`bytes`) apart from the address range it reserves for the file to
// grow into.
//
// Resident memory: every page of the map that the process touches stays in its
// resident size until unmapped. The map therefore lets its readers touch 64 KB stretches
// (the kernel maps up to that much around each faulting page) only up to its resident
// limit; a read of a stretch beyond it gets nullptr, and the caller reads those bytes
// with a system call instead. The stretches touched first stay mapped. A page fault
// costs more than a read call on a virtual machine (the page tables are the host's to
// change), so letting pages go and touching them again would cost more than reading.
class FileMap {
 public:
  FileMap() = default;
  ~FileMap() { reset(); }
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;

  // False for files on network file systems, which may serve a map from a stale cache:
  // those are read and written with system calls.
  static bool suits(int fd);

  // Maps the first `length` bytes of `fd` in a range of `reserve` bytes (at least
  // `length`); false (and empty) when the system refuses.
  bool map(int fd, std::size_t length, std::size_t reserve = 0);
  // The most this map keeps resident; applies from the next touch on.
  void set_resident_limit(std::size_t bytes) { m_resident_limit = bytes; }
  std::size_t resident_limit() const { return m_resident_limit; }
  // The file now holds at least `length` bytes: true when they lie in the reserved range.
  bool grow(std::size_t length);
  // The file now holds exactly `length` bytes (it may have shrunk); false, and the map
  // emptied, when they do not fit the reserved range.
  bool set_length(std::size_t length);
  bool is_mapped() const { return m_data != nullptr; }
  void reset();
  std::span<const std::byte> bytes() const { return {m_data, m_length}; }
  bool contains(std::size_t offset, std::size_t length) const { return offset + length <= m_length; }
  // The bytes [offset, offset + length) of the file, read through the map, or nullptr
  // when the map does not reach them or touching them would pass the resident limit.
  const std::byte* at(std::size_t offset, std::size_t length) {
    if (offset + length > m_length || length == 0) return nullptr;
    const std::size_t first = offset >> kStretchShift;
    const std::size_t last = (offset + length - 1) >> kStretchShift;
    if ((!is_touched(first) || (last != first && !is_touched(last))) && !touch(first, last)) return nullptr;
    return m_data + offset;
  }
  // The bytes the map's readers have touched, counted in 64 KB stretches.
  std::size_t touched_bytes() const { return m_touched_count << kStretchShift; }

  static constexpr std::size_t kDefaultResidentLimit = std::size_t{128} << 20;

 private:
  static constexpr int kStretchShift = 16;
  bool is_touched(std::size_t stretch) const { return (m_touched[stretch >> 6] >> (stretch & 63)) & 1; }
  // Counts stretches first..last as touched; false when that would pass the limit.
  bool touch(std::size_t first, std::size_t last);

  const std::byte* m_data = nullptr;
  std::size_t m_length = 0;
  std::size_t m_reserved = 0;
  std::size_t m_resident_limit = kDefaultResidentLimit;
  std::vector<std::uint64_t> m_touched;  // One bit per 64 KB stretch of the reserved range.
  std::size_t m_touched_count = 0;
};

}  // namespace data
