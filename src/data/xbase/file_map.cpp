#include "data/xbase/file_map.h"

#include <sys/mman.h>
#include <sys/vfs.h>

#include <algorithm>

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
  reserve = std::max(reserve, length);
  if (reserve == 0) return false;
  void* address = ::mmap(nullptr, reserve, PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) return false;
  m_data = static_cast<const std::byte*>(address);
  m_length = length;
  m_reserved = reserve;
  return true;
}

bool FileMap::grow(std::size_t length) {
  if (!m_data || length > m_reserved) return false;
  m_length = std::max(m_length, length);
  return true;
}

bool FileMap::set_length(std::size_t length) {
  if (!m_data) return false;
  if (length > m_reserved) {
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
}

}  // namespace data
