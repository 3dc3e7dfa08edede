// Keeps tags right through thousands of random inserts and removals, checked against an
// in-memory model and the structural verifier after every batch, and again after the
// file is reopened with an empty cache.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "data/xbase/cdx_index.h"
#include "data/xbase/cdx_verify.h"
#include "data/xbase/order_cursor.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using Entry = std::pair<std::string, std::uint32_t>;

// Each test gets its own folder under the system temp directory, named after the test and the
// process id. The folder is emptied on creation and removed with its contents on destruction.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    m_path = fs::temp_directory_path() /
             ("qv_cdx_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~TempFolder() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// Shape of one test tag: key length in bytes, key type, and whether it is unique or descending.
struct TagSpec {
  const char* name;
  int key_length;
  CdxKeyType type;
  bool unique;
  bool descending;
};

// The order of this table is also the order of models and of the inner index of keys, so the
// position t means the same tag everywhere.
constexpr TagSpec kTags[] = {
    {"CHR", 12, CdxKeyType::Character, false, false},  // Short keys, heavy duplication.
    {"LONGKEY", 60, CdxKeyType::Character, false, false},  // Few entries per page: deep trees.
    {"NUM", 8, CdxKeyType::Numeric, false, false},
    {"UNQ", 3, CdxKeyType::Character, true, false},
    {"DSC", 10, CdxKeyType::Character, false, true},
};

// Numeric keys come from whole numbers in -10000..10000 divided by 8, so values step by 0.125:
// rng() % 20001 = 0 gives -1250.0. Character keys take a random length from 0 to key_length over a
// small alphabet and are padded with blanks to full length, so duplicates are frequent.
std::string random_key(std::mt19937& rng, const TagSpec& shape) {
  if (shape.type == CdxKeyType::Numeric)
    return cdx_numeric_key(static_cast<double>(static_cast<int>(rng() % 20001) - 10000) / 8.0);
  static const char kLetters[] = "AB Cab\xD1\xE9z";
  const std::size_t length = rng() % (shape.key_length + 1);
  std::string key;
  for (std::size_t i = 0; i < length; ++i) key.push_back(kLetters[rng() % (sizeof kLetters - 1)]);
  return cdx_fit_key(key, shape.key_length, ' ');
}

// What each tag should hold, following the same rules as the index.
struct Model {
  // Ordered by key, then record number, which is the order a walk of the tag yields, so the two
  // can be compared element by element.
  std::set<Entry> entries;
  bool unique = false;
  bool insert(const std::string& key, std::uint32_t recno) {
    // A unique model refuses a key already present under any record. Either mode refuses a
    // repeated (key, record) pair. The returned flag is what the index insert must report.
    if (unique) {
      const auto it = entries.lower_bound({key, 0});
      if (it != entries.end() && it->first == key) return false;
    }
    return entries.insert({key, recno}).second;
  }
  bool remove(const std::string& key, std::uint32_t recno) { return entries.erase({key, recno}) > 0; }
};

// Follows next() from the first entry until the position is invalid or a call fails. A failure is
// reported only after the loop.
std::vector<Entry> walk(CdxTag& tag) {
  std::vector<Entry> entries;
  auto at = tag.first();
  while (at && at->valid()) {
    entries.emplace_back(std::string(at->key()), at->recno());
    at = tag.next(*at);
  }
  EXPECT_TRUE(at) << at.error().text;
  return entries;
}

// Checks structure first, then that tag kTags[t] holds exactly the entries of models[t] in order,
// and that count() agrees with the walk.
void expect_matches(CdxIndex& index, const std::vector<Model>& models) {
  const auto problems = verify_cdx_structure(index);
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (std::size_t t = 0; t < models.size(); ++t) {
    SCOPED_TRACE(kTags[t].name);
    CdxTag& tag = *index.find_tag(kTags[t].name);
    const auto entries = walk(tag);
    ASSERT_EQ(entries.size(), models[t].entries.size());
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), models[t].entries.begin()));
    auto count = tag.count();
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, entries.size());
  }
}

TEST(CdxMaintenance, RandomInsertsAndRemovalsKeepEveryTagRight) {
  TempFolder folder;
  const std::string path = (folder.path() / "T.CDX").string();
  CdxPageCache cache(512);  // Small, so that pages are evicted and read again.
  auto created = CdxIndex::create(path, cache, CdxShare::Shared);
  ASSERT_TRUE(created) << created.error().text;
  CdxIndex& index = **created;
  std::vector<Model> models;
  for (const TagSpec& shape : kTags) {
    // With no entry list the tag starts empty and is filled by the inserts below. Each key
    // expression is just the tag's name.
    CdxIndex::NewTag tag{shape.name, {}, shape.type, nullptr};
    tag.header.key_length = shape.key_length;
    tag.header.key_expression = shape.name;
    tag.header.descending = shape.descending;
    if (shape.unique) tag.header.options |= CdxTagHeader::kUnique;
    auto added = index.add_tag(tag);
    ASSERT_TRUE(added) << added.error().text;
    models.push_back(Model{{}, shape.unique});
  }

  std::mt19937 rng(20261211);
  std::vector<std::vector<std::string>> keys;  // keys[recno - 1][tag]
  // present[r] tells whether record r + 1's keys are in the tags now. recnos[r] is the number that
  // record was stored under.
  std::vector<bool> present;
  std::vector<std::uint32_t> recnos;
  for (int batch = 0; batch < 12; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    // All 500 operations of a batch run under one write lock, which is released before the batch
    // is checked.
    CdxLock lock(index.file(), CdxLockMode::Write);
    ASSERT_TRUE(lock.ok());
    for (int op = 0; op < 500; ++op) {
      // kind picks the operation: 0 to 4 appends, 5 to 7 change a record's keys, and 8 or 9 remove
      // them. An append is forced while no record exists.
      const unsigned kind = rng() % 10;
      if (kind < 5 || keys.empty()) {
        // Append; from batch 6 on the record numbers jump past 65535, so that leaves
        // widen their entries.
        keys.emplace_back();
        present.push_back(true);
        // The number follows the record count: the 3000th record, appended in batch 6, gets 73000.
        const auto recno = static_cast<std::uint32_t>(keys.size() + (batch >= 6 ? 70000 : 0));
        recnos.push_back(recno);
        for (std::size_t t = 0; t < std::size(kTags); ++t) {
          keys.back().push_back(random_key(rng, kTags[t]));
          auto inserted = index.find_tag(kTags[t].name)->insert(keys.back()[t], recno);
          ASSERT_TRUE(inserted) << inserted.error().text;
          // The index reports whether it added the entry. That must match the model, so a unique
          // tag's refusal of a repeated key is checked too.
          EXPECT_EQ(*inserted, models[t].insert(keys.back()[t], recno));
        }
        continue;
      }
      // An absent record can be picked again: its removal is not attempted, and a change puts new
      // keys back in.
      const std::size_t r = rng() % keys.size();
      const std::uint32_t recorded = recnos[r];
      for (std::size_t t = 0; t < std::size(kTags); ++t) {
        CdxTag& tag = *index.find_tag(kTags[t].name);
        if (present[r]) {
          auto removed = tag.remove(keys[r][t], recorded);
          ASSERT_TRUE(removed) << removed.error().text;
          // A unique tag may have kept another record's entry for this key.
          EXPECT_EQ(*removed, models[t].remove(keys[r][t], recorded));
          if (!models[t].unique) {
            EXPECT_TRUE(*removed);
          }
        }
        if (kind < 8) {  // A key change: old key out, new key in. Else a removal.
          keys[r][t] = random_key(rng, kTags[t]);
          auto inserted = tag.insert(keys[r][t], recorded);
          ASSERT_TRUE(inserted) << inserted.error().text;
          EXPECT_EQ(*inserted, models[t].insert(keys[r][t], recorded));
        }
      }
      // A removal leaves the record absent until a later change reinserts it.
      present[r] = kind < 8;
    }
    ASSERT_TRUE(lock.release());
    expect_matches(index, models);
  }

  // Everything is on disk: a fresh cache and a fresh open see the same tags.
  CdxPageCache fresh;
  // A separate, empty cache means the tags are read from the file itself and not from pages cached
  // during the batches.
  auto reopened = CdxIndex::open(path, fresh, CdxShare::Shared, false);
  ASSERT_TRUE(reopened) << reopened.error().text;
  // Each tag is given its key type again before the comparison.
  for (const TagSpec& shape : kTags) (*reopened)->find_tag(shape.name)->set_key_type(shape.type);
  expect_matches(**reopened, models);
  // The writes made during the batches must have advanced the file's change counter.
  EXPECT_GT((*reopened)->file().change_counter(), 0u);

  // Removing everything gives empty tags and puts the pages on the free list.
  {
    CdxLock lock(index.file(), CdxLockMode::Write);
    for (std::size_t t = 0; t < std::size(kTags); ++t) {
      // The entries are copied out first because models[t] is changed inside the loop.
      for (const Entry& e : std::vector<Entry>(models[t].entries.begin(), models[t].entries.end())) {
        auto removed = index.find_tag(kTags[t].name)->remove(e.first, e.second);
        // Every entry the model holds must be found and removed.
        ASSERT_TRUE(removed && *removed);
        models[t].remove(e.first, e.second);
      }
    }
  }
  expect_matches(index, models);
  // A non-zero free-list head shows the emptied pages were recorded for reuse.
  EXPECT_NE(index.file().free_list_head(), 0u);
}

TEST(CdxMaintenance, BuildsTagsFromSortedEntriesAndRewritesTheFile) {
  TempFolder folder;
  const std::string path = (folder.path() / "B.CDX").string();
  CdxPageCache cache;
  auto created = CdxIndex::create(path, cache, CdxShare::Exclusive);
  ASSERT_TRUE(created);
  CdxIndex& index = **created;
  std::mt19937 rng(7);
  // 30000 random 10-byte keys shaped like the DSC tag, with record numbers 1 to 30000 in order.
  CdxEntryList list(10);
  Model model;
  for (std::uint32_t r = 1; r <= 30000; ++r) {
    const std::string key = random_key(rng, kTags[4]);
    list.add(key, r);
    model.insert(key, r);
  }
  // sort(false) keeps repeated keys; the unique build below passes true.
  list.sort(false);
  CdxIndex::NewTag tag{"BULK", {}, CdxKeyType::Character, &list};
  tag.header.key_length = 10;
  tag.header.key_expression = "CODIGO";
  ASSERT_TRUE(index.add_tag(tag));
  // The tag is looked up by its name in lower case.
  auto entries = walk(*index.find_tag("bulk"));
  EXPECT_TRUE(std::equal(entries.begin(), entries.end(), model.entries.begin(), model.entries.end()));
  EXPECT_TRUE(verify_cdx_structure(index).empty());

  // The same NewTag is reused under a new name with descending set. After the rewrite only the
  // tags in the list remain, in the order given: OTHER, then BULK built again from the same list.
  tag.name = "OTHER";
  tag.header.descending = true;
  ASSERT_TRUE(index.rewrite({tag, CdxIndex::NewTag{"BULK", tag.header, CdxKeyType::Character, &list}}));
  ASSERT_EQ(index.tag_count(), 2u);
  EXPECT_EQ(index.tag(0).name(), "OTHER");  // Creation order is the order given.
  EXPECT_TRUE(index.tag(0).header().descending);
  // BULK, now the second tag, must still walk in the model's order.
  entries = walk(index.tag(1));
  EXPECT_TRUE(std::equal(entries.begin(), entries.end(), model.entries.begin(), model.entries.end()));
  const auto problems = verify_cdx_structure(index);
  EXPECT_TRUE(problems.empty()) << problems.front();

  // A UNIQUE tag keeps the lowest record of each key.
  CdxEntryList unique_list(10);
  Model unique_model{{}, true};
  for (std::uint32_t r = 1; r <= 5000; ++r) {
    // Keys are the numbers 0 to 299 padded to 10 bytes, so 5000 records repeat a few hundred keys
    // many times.
    const std::string key = cdx_fit_key(std::to_string(rng() % 300), 10, ' ');
    unique_list.add(key, r);
    unique_model.insert(key, r);
  }
  // sort(true) drops repeats and keeps the lowest record of each key. The unique model keeps the
  // same record, since records were inserted in ascending order.
  unique_list.sort(true);
  ASSERT_EQ(unique_list.size(), unique_model.entries.size());
  CdxIndex::NewTag unique_tag{"UNQ", {}, CdxKeyType::Character, &unique_list};
  unique_tag.header.key_length = 10;
  unique_tag.header.key_expression = "CODIGO";
  unique_tag.header.options |= CdxTagHeader::kUnique;
  ASSERT_TRUE(index.add_tag(unique_tag));
  entries = walk(*index.find_tag("UNQ"));
  EXPECT_TRUE(std::equal(entries.begin(), entries.end(), unique_model.entries.begin(), unique_model.entries.end()));
}

}  // namespace
}  // namespace data
