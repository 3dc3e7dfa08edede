#include "data/xbase/file_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/dbf_test_folder.h"

namespace data {
namespace {

// A map with room for four 64 KB stretches: reads within the stretches touched first
// go through the map, a read that would touch a fifth gets nullptr (its caller reads
// with a system call), and the stretches already touched stay readable.
TEST(FileMap, TouchesNoMoreThanItsResidentLimit) {
  testing::TestFolder folder;
  const auto path = folder / "DATA.BIN";
  std::string contents(1 << 20, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i / 4096);
  std::ofstream(path, std::ios::binary) << contents;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileMap map;
  map.set_resident_limit(4 << 16);
  ASSERT_TRUE(map.map(fd, contents.size()));
  const auto byte_at = [&](std::size_t offset) -> int {
    const std::byte* p = map.at(offset, 1);
    return p ? static_cast<int>(*p) : -1;
  };
  struct Case {
    std::size_t offset;
    bool through_map;
  };
  const Case cases[] = {
      {0, true},         {3 << 16, true},    {(9 << 16) + 5, true},
      {(1 << 16) - 1, true},                   // Stretch 0 again.
      {(2 << 16) + 4095, true},                // The fourth stretch.
      {5 << 16, false},  {15 << 16, false},  {(3 << 16) + 10, true},
      {contents.size() - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    EXPECT_EQ(byte_at(c.offset), c.through_map ? static_cast<int>(static_cast<unsigned char>(contents[c.offset])) : -1);
  }
  EXPECT_EQ(map.touched_bytes(), std::size_t{4} << 16);
  // A read across two stretches needs both.
  EXPECT_EQ(map.at((1 << 16) - 2, 4), nullptr);
  EXPECT_NE(map.at((3 << 16) - 2, 4), nullptr);  // Stretches 2 and 3, both touched.
  EXPECT_EQ(map.at(contents.size(), 1), nullptr);  // Past the end.
  map.reset();
  ::close(fd);
}

}  // namespace
}  // namespace data
