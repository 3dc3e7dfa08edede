#pragma once

#include <cstddef>
#include <span>

namespace data {

// A read-only shared memory map of the first bytes of a file, unmapped on destruction.
// Pages written through the descriptor (pwrite), by this process or another, show
// through at once, because both go through the same page cache. Reading past the end
// of the file through the map would fault, so the map tells the bytes the file was
// known to hold (`bytes`) apart from the address range it reserves for the file to
// grow into.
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
  // The file now holds at least `length` bytes: true when they lie in the reserved range.
  bool grow(std::size_t length);
  // The file now holds exactly `length` bytes (it may have shrunk); false, and the map
  // emptied, when they do not fit the reserved range.
  bool set_length(std::size_t length);
  bool is_mapped() const { return m_data != nullptr; }
  void reset();
  std::span<const std::byte> bytes() const { return {m_data, m_length}; }
  bool contains(std::size_t offset, std::size_t length) const { return offset + length <= m_length; }

 private:
  const std::byte* m_data = nullptr;
  std::size_t m_length = 0;
  std::size_t m_reserved = 0;
};

}  // namespace data
