// Sharing one index file: a child process inserts entries under the index write lock
// while this process walks the same tag again and again (every walk must see entries in
// strictly ascending order and never an error, and must see the child's entries
// arrive); and a reader that reads through its map follows another handle that
// rebuilds the file, cutting it short and then growing it far past the room the map
// reserved, and moving the tag's root each time.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "data/xbase/cdx_index.h"
#include "data/xbase/cdx_verify.h"

namespace data {
namespace {

namespace fs = std::filesystem;

constexpr int kChildInserts = 6000;

std::string key_for(std::mt19937& rng) {
  std::string key(20, ' ');
  for (int i = 0; i < 12; ++i) key[i] = static_cast<char>('A' + rng() % 26);
  return key;
}

// Runs in the child: its own open file and its own cache, like another program.
int insert_in_child(const std::string& path) {
  CdxPageCache cache;
  auto index = CdxIndex::open(path, cache, CdxShare::Shared, false);
  if (!index) return 2;
  CdxTag* tag = (*index)->find_tag("NAME");
  std::mt19937 rng(99);
  for (int i = 0; i < kChildInserts; i += 10) {
    CdxLock lock((*index)->file(), CdxLockMode::Write);
    if (!lock.ok()) return 3;
    for (int j = 0; j < 10; ++j)
      if (auto r = tag->insert(key_for(rng), static_cast<std::uint32_t>(100000 + i + j)); !r || !*r) return 4;
  }
  return 0;
}

// A NAME tag of `count` random 20-byte keys, ready for CdxIndex::add_tag or rewrite.
struct NameTag {
  explicit NameTag(std::uint32_t count, unsigned seed = 1) : entries(20) {
    std::mt19937 rng(seed);
    for (std::uint32_t r = 1; r <= count; ++r) entries.add(key_for(rng), r);
    entries.sort(false);
    tag = CdxIndex::NewTag{"NAME", {}, CdxKeyType::Character, &entries};
    tag.header.key_length = 20;
    tag.header.key_expression = "NAME";
  }
  CdxEntryList entries;
  CdxIndex::NewTag tag;
};

std::uint64_t walk_count(CdxTag& tag) {
  std::uint64_t count = 0;
  for (auto at = tag.first(); at && at->valid(); at = tag.next(*at)) ++count;
  return count;
}

TEST(CdxSharedAccess, AMappedReaderFollowsAnotherHandleThatRebuildsTheFile) {
  const fs::path folder = fs::temp_directory_path() / ("qv_cdx_mapped_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "M.CDX").string();
  CdxPageCache writer_cache, reader_cache;
  auto writer = CdxIndex::create(path, writer_cache, CdxShare::Shared);
  ASSERT_TRUE(writer);
  NameTag first(3000);
  ASSERT_TRUE((*writer)->add_tag(first.tag));

  auto reader = CdxIndex::open(path, reader_cache, CdxShare::Shared, true);
  ASSERT_TRUE(reader);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(walk_count(*(*reader)->find_tag("NAME")), 3000u);
  EXPECT_TRUE((*reader)->file().is_mapped());

  NameTag small(100, 2);
  ASSERT_TRUE((*writer)->rewrite({small.tag}));
  EXPECT_EQ(walk_count(*(*reader)->find_tag("NAME")), 100u);

  NameTag large(150000, 3);  // Megabytes: beyond the room reserved when the map was made.
  ASSERT_TRUE((*writer)->rewrite({large.tag}));
  EXPECT_EQ(walk_count(*(*reader)->find_tag("NAME")), 150000u);
  const auto problems = verify_cdx_structure(**reader);
  EXPECT_TRUE(problems.empty()) << problems.front();

  NameTag other(10, 4);  // The same name over another key: the reader must not walk it as NAME.
  other.tag.header.key_expression = "UPPER(NAME)";
  ASSERT_TRUE((*writer)->rewrite({other.tag}));
  auto at = (*reader)->find_tag("NAME")->first();
  ASSERT_FALSE(at);
  EXPECT_NE(at.error().text.find("tag NAME"), std::string::npos) << at.error().text;
  fs::remove_all(folder);
}

TEST(CdxSharedAccess, AWalkerNeverSeesABrokenTagWhileAnotherProcessInserts) {
  const fs::path folder = fs::temp_directory_path() / ("qv_cdx_shared_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "S.CDX").string();
  CdxPageCache cache;
  {
    auto created = CdxIndex::create(path, cache, CdxShare::Shared);
    ASSERT_TRUE(created);
    std::mt19937 rng(1);
    CdxEntryList entries(20);
    for (std::uint32_t r = 1; r <= 3000; ++r) entries.add(key_for(rng), r);
    entries.sort(false);
    CdxIndex::NewTag tag{"NAME", {}, CdxKeyType::Character, &entries};
    tag.header.key_length = 20;
    tag.header.key_expression = "NAME";
    ASSERT_TRUE((*created)->add_tag(tag));
  }
  auto index = CdxIndex::open(path, cache, CdxShare::Shared, true);
  ASSERT_TRUE(index);
  CdxTag& tag = *(*index)->find_tag("NAME");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(insert_in_child(path));

  int walks = 0;
  std::uint64_t last_count = 0;
  int status = 0;
  bool child_done = false;
  while (!child_done) {
    child_done = ::waitpid(child, &status, WNOHANG) == child;
    std::uint64_t count = 0;
    std::string previous_key;
    std::uint32_t previous_recno = 0;
    auto at = tag.first();
    while (at && at->valid()) {
      if (count > 0) {
        ASSERT_TRUE(cdx_compare(previous_key, previous_recno, at->key(), at->recno()) < 0) << "walk " << walks;
      }
      previous_key = std::string(at->key());
      previous_recno = at->recno();
      ++count;
      at = tag.next(*at);
    }
    ASSERT_TRUE(at) << at.error().text;
    EXPECT_GE(count + 10, last_count);  // A walk may overlap a change, never lose much.
    last_count = count;
    ++walks;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto count = tag.count();
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 3000u + kChildInserts);
  const auto problems = verify_cdx_structure(**index);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_GT(walks, 1);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace data
