#include "data/xbase/cdx_page_cache.h"
#include "data/xbase/cdx_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "../../support/temp_folder.h"

namespace data {
namespace {

constexpr CdxFileId kFileA{1, 10};
constexpr CdxFileId kFileB{1, 11};

std::shared_ptr<const CdxNode> leaf() { return std::make_shared<const CdxNode>(6, CdxNode::kLeafBit); }

std::uint32_t page_no(std::uint32_t n) { return 0x400 + n * kCdxPageSize; }

TEST(CdxPageCache, KeepsPagesApartByFileAndPage) {
  CdxPageCache cache(64);
  const auto a = leaf(), b = leaf(), c = leaf();
  cache.put(kFileA, page_no(0), a);
  cache.put(kFileB, page_no(0), b);
  cache.put(kFileA, page_no(1), c);
  EXPECT_EQ(cache.find(kFileA, page_no(0)), a);
  EXPECT_EQ(cache.find(kFileB, page_no(0)), b);
  EXPECT_EQ(cache.find(kFileA, page_no(1)), c);
  EXPECT_EQ(cache.find(kFileB, page_no(1)), nullptr);

  const auto replacement = leaf();
  cache.put(kFileA, page_no(0), replacement);
  EXPECT_EQ(cache.find(kFileA, page_no(0)), replacement);
  EXPECT_EQ(cache.size(), 3u);
}

TEST(CdxPageCache, StaysWithinItsCapacityAndSparesPagesInUse) {
  CdxPageCache cache(100);
  const auto hot = leaf();
  cache.put(kFileA, page_no(0), hot);
  for (std::uint32_t n = 1; n < 1000; ++n) {
    cache.put(kFileA, page_no(n), leaf());
    ASSERT_EQ(cache.find(kFileA, page_no(0)), hot) << "after page " << n;  // Used all along: never evicted.
    ASSERT_LE(cache.size(), 100u);
  }
  EXPECT_EQ(cache.size(), 100u);
  EXPECT_NE(cache.find(kFileA, page_no(999)), nullptr);  // The newest page is there.
}

// Pages of different sizes: what the cache holds never passes its byte budget, the page
// in use stays, and replacing a page by a larger one counts the difference.
TEST(CdxPageCache, StaysWithinItsByteBudget) {
  const auto sized_leaf = [](std::size_t entries) {
    CdxNode node(20, CdxNode::kLeafBit);
    for (std::size_t i = 0; i < entries; ++i) node.insert(i, std::string(20, static_cast<char>('A' + i % 26)), 1 + i);
    return std::make_shared<const CdxNode>(std::move(node));
  };
  const std::size_t budget = 40 * sized_leaf(10)->memory_bytes();
  CdxPageCache cache(100000, budget);
  const auto hot = sized_leaf(10);
  cache.put(kFileA, page_no(0), hot);
  std::mt19937 rng(3);
  for (std::uint32_t n = 1; n < 2000; ++n) {
    cache.put(kFileA, page_no(n), sized_leaf(1 + rng() % 20));
    ASSERT_EQ(cache.find(kFileA, page_no(0)), hot) << "after page " << n;
    ASSERT_LE(cache.bytes(), budget);
  }
  EXPECT_GT(cache.size(), 20u);
  EXPECT_LT(cache.size(), 80u);
  const std::size_t before = cache.bytes();
  const auto small = sized_leaf(1);
  cache.put(kFileA, page_no(0), small);
  EXPECT_EQ(cache.bytes(), before - hot->memory_bytes() + small->memory_bytes());
}

// Random puts, finds and erases against a map: every page found is the last one put,
// whatever evictions and backward shifts happened in between.
TEST(CdxPageCache, AgreesWithAModelUnderRandomUse) {
  CdxPageCache cache(300);
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::shared_ptr<const CdxNode>> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 50000; ++step) {
    const CdxFileId file = rng() % 2 ? kFileA : kFileB;
    const std::uint32_t page = page_no(rng() % 1000);
    const auto key = std::make_pair(file.inode, page);
    switch (rng() % 4) {
      case 0:
      case 1: {
        const auto node = leaf();
        cache.put(file, page, node);
        model[key] = node;
        break;
      }
      case 2: {
        const auto found = cache.find(file, page);
        if (found) {
          ASSERT_EQ(found, model[key]) << "step " << step;
        }
        break;
      }
      case 3:
        cache.erase(file, page);
        ASSERT_EQ(cache.find(file, page), nullptr);
        break;
    }
    ASSERT_LE(cache.size(), 300u);
  }
}

TEST(CdxPageCache, ChangedMarkersDropOnlyThatFilesPagesAndCatalogue) {
  CdxPageCache cache(64);
  EXPECT_TRUE(cache.validate(kFileA, 1));  // First sight.
  EXPECT_TRUE(cache.validate(kFileB, 1));
  for (std::uint32_t n = 0; n < 10; ++n) {
    cache.put(kFileA, page_no(n), leaf());
    cache.put(kFileB, page_no(n), leaf());
  }
  cache.put_catalogue(kFileA, std::make_shared<const CdxCatalogue>());
  EXPECT_FALSE(cache.validate(kFileA, 1));
  EXPECT_NE(cache.catalogue(kFileA), nullptr);

  cache.set_markers(kFileA, 2);  // This process's own change keeps the pages.
  EXPECT_FALSE(cache.validate(kFileA, 2));
  EXPECT_NE(cache.find(kFileA, page_no(3)), nullptr);

  EXPECT_TRUE(cache.validate(kFileA, 3));  // Someone else's change.
  EXPECT_EQ(cache.catalogue(kFileA), nullptr);
  for (std::uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(cache.find(kFileA, page_no(n)), nullptr);
    EXPECT_NE(cache.find(kFileB, page_no(n)), nullptr);
  }
  EXPECT_EQ(cache.size(), 10u);

  cache.drop_file(kFileB);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_TRUE(cache.validate(kFileB, 1));  // Forgotten with its pages.
}

}  // namespace
}  // namespace data

namespace data {
namespace {

// A scratch index deleted and copied afresh often gets the inode number of the one before, and
// two fresh copies carry the same change markers: the cache must still tell them apart, or a
// table would be given the tags of the index it replaced.
TEST(CdxPageCache, AnIndexThatTookOverAnInodeNumberStartsWithNothingCached) {
  const test_support::TempFolder folder("qv_cdx_inode");
  const std::string path = (folder / "SCRATCH.CDX").string();
  CdxPageCache cache;
  int reused = 0;
  for (int round = 0; round < 40 && reused < 3; ++round) {
    struct stat before {};
    {
      auto made = CdxFile::create(path, cache, CdxShare::Exclusive);
      ASSERT_TRUE(made) << made.error().text;
      ASSERT_TRUE((*made)->lock(CdxLockMode::Read));
      (*made)->cache_catalogue(std::make_shared<CdxCatalogue>());
      ASSERT_TRUE((*made)->unlock());
      ASSERT_EQ(::stat(path.c_str(), &before), 0);
    }
    // Another program deletes the file and writes a byte-identical one in its place.
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    auto reopened = CdxFile::open(path, cache, CdxShare::Shared, false);
    ASSERT_TRUE(reopened) << reopened.error().text;
    ASSERT_TRUE((*reopened)->lock(CdxLockMode::Read));
    if (after.st_ino == before.st_ino) {
      ++reused;
      EXPECT_EQ((*reopened)->cached_catalogue(), nullptr) << "round " << round;
    }
    ASSERT_TRUE((*reopened)->unlock());
    reopened->reset();
    std::filesystem::remove(path);
  }
  if (reused == 0) GTEST_SKIP() << "the file system never handed the inode number on";
}

}  // namespace
}  // namespace data
