/*
 * Maps a file read-only at a 64 KB-aligned address inside a reserved range and records which 64 KB
 * stretches readers have touched. at() lets a read through the map only while the touched total
 * stays under the resident limit. grow and set_length adjust the readable length within the
 * reserve without remapping.
 */
#include "data/xbase/file_map.h"

#include <sys/mman.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>

namespace data {

bool FileMap::suits(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  constexpr long kNetworkFileSystems[] = {0x6969 /* NFS */, static_cast<long>(0xFF534D42) /* CIFS */,
                                          static_cast<long>(0xFE534D42) /* SMB2 */, 0x517B /* SMB */};
  for (const long type : kNetworkFileSystems) {
    if (static_cast<long>(info.f_type) == type) return false;
  }
  return true;
}

bool FileMap::map(int fd, std::size_t length, std::size_t reserve) {
  reset();
  // A reserve smaller than the length is raised to it; zero of both yields no map.
  reserve = std::max(reserve, length);
  if (reserve == 0) return false;
  // The map starts on a 64 KB boundary, so that the stretches the kernel maps around a
  // faulting page are the stretches counted below.
  constexpr std::size_t kAlign = std::size_t{1} << kStretchShift;
  // Rounded up to whole 4 KB pages, so 5000 becomes 8192.
  reserve = (reserve + 4095) & ~std::size_t{4095};
  // Reserving an extra 64 KB of inaccessible address space guarantees that a 64 KB-aligned start
  // with reserve bytes after it lies inside the reservation.
  void* room = ::mmap(nullptr, reserve + kAlign, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(room);
  const std::uintptr_t aligned = (start + kAlign - 1) & ~std::uintptr_t{kAlign - 1};
  // MAP_FIXED replaces part of the reservation with the file map. If this fails, the whole
  // reservation is released.
  void* address = ::mmap(reinterpret_cast<void*>(aligned), reserve, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
  if (address == MAP_FAILED) {
    ::munmap(room, reserve + kAlign);
    return false;
  }
  // Unmaps the unused head and tail. A reservation starting at 0x11000 aligns to 0x20000, freeing
  // 0xF000 bytes before it and 0x1000 after the file map.
  if (aligned > start) ::munmap(room, aligned - start);
  if (const std::uintptr_t tail = start + kAlign - aligned; tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + reserve), tail);
  m_data = static_cast<const std::byte*>(address);
  m_length = length;
  m_reserved = reserve;
  // One bit per stretch, packed 64 to a word. A 1 MB reserve holds 16 stretches and needs one
  // word.
  m_touched.assign(((reserve >> kStretchShift) + 64) / 64, 0);
  m_touched_count = 0;
  return true;
}

bool FileMap::touch(std::size_t first, std::size_t last) {
  std::size_t adding = 0;
  for (std::size_t stretch = first; stretch <= last; ++stretch) adding += is_touched(stretch) ? 0 : 1;
  // With the default 128 MB limit, at most 2048 stretches may be counted; a read that would pass
  // that is refused entirely.
  if ((m_touched_count + adding) << kStretchShift > m_resident_limit) return false;
  for (std::size_t stretch = first; stretch <= last; ++stretch)
    m_touched[stretch >> 6] |= std::uint64_t{1} << (stretch & 63);
  m_touched_count += adding;
  return true;
}

bool FileMap::grow(std::size_t length) {
  if (!m_data || length > m_reserved) return false;
  // Never shrinks the readable length; set_length handles shrinking.
  m_length = std::max(m_length, length);
  return true;
}

bool FileMap::set_length(std::size_t length) {
  if (!m_data) return false;
  if (length > m_reserved) {
    // The map is dropped, so later at() calls return nullptr and the caller falls back to system
    // calls.
    reset();
    return false;
  }
  m_length = length;
  return true;
}

void FileMap::reset() {
  if (m_data) ::munmap(const_cast<std::byte*>(m_data), m_reserved);
  m_data = nullptr;
  m_length = 0;
  m_reserved = 0;
  m_touched.clear();
  m_touched_count = 0;
}

}  // namespace data
