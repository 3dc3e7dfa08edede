// What other programs' drivers see of a table this engine writes and locks: index keys
// in the table's own code page, lock bytes in the scheme the header flag names (held by
// a second process), and a walk in tag order that notices another writer at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/code_page.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/cdx_table_verify.h"
#include "data/xbase/dbf_table.h"
#include "data/xbase/file_lock.h"
#include "data/xbase/unique_fd.h"
#include "support/dbf_test_folder.h"

namespace data {
namespace {

std::unique_ptr<DbfTable> open_table(const std::filesystem::path& path, CdxPageCache& cache,
                                     Share share = Share::Shared) {
  TableOpenOptions options;
  options.share = share;
  options.production_index = cdx_index_opener(cache);
  Result<std::unique_ptr<DbfTable>> table = DbfTable::open(path, options);
  if (!table) ADD_FAILURE() << table.error().text;
  return table ? std::move(*table) : nullptr;
}

// Appends one row holding `name` in field 1 and writes it.
void append_row(DbfTable& table, const std::string& name) {
  ASSERT_TRUE(table.append());
  ASSERT_TRUE(table.put(1, Value(name)));
  ASSERT_TRUE(table.unlock());
}

// Every entry of a tag as (key bytes, record).
std::vector<std::pair<std::string, std::uint32_t>> entries_of(CdxTag& tag) {
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  for (auto at = tag.first(); at && at->valid(); at = tag.next(*at)) entries.emplace_back(at->key(), at->recno());
  return entries;
}

TEST(CodePageKeys, KeysHoldTheTablesOwnBytesInEveryPath) {
  struct Case {
    CodePage page;
    char enye;        // ñ in that code page.
    char upper_enye;  // Ñ.
  };
  const Case kCases[] = {{CodePage::Dos850, '\xA4', '\xA5'},
                         {CodePage::Dos437, '\xA4', '\xA5'},
                         {CodePage::Windows1252, '\xF1', '\xD1'}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(code_page_name(c.page));
    testing::TestFolder folder;
    const auto path = folder / "Q.DBF";
    CdxPageCache cache;
    {
      TableCreateOptions create;
      create.code_page = c.page;
      ASSERT_TRUE(DbfTable::create(path, {{"NOMBRE", 'C', 20, 0}}, create));
    }
    auto table = open_table(path, cache, Share::Exclusive);
    ASSERT_TRUE(table);
    append_row(*table, "mañana");  // Row 1 reaches the tags when they are built.
    ASSERT_TRUE(cdx_create_tag(*table, cache, {"TN", "NOMBRE", "", false, false}));
    ASSERT_TRUE(cdx_create_tag(*table, cache, {"TU", "UPPER(NOMBRE)", "", false, false}));
    append_row(*table, "ñu");  // Row 2 reaches them by an append.
    append_row(*table, "x");
    ASSERT_TRUE(table->go_to(3));
    ASSERT_TRUE(table->put(1, Value("peñón")));  // Row 3 by a change.
    ASSERT_TRUE(table->flush());

    auto& index = *dynamic_cast<CdxTableIndex*>(table->production_index());
    const std::string enye(1, c.enye), upper_enye(1, c.upper_enye);
    const auto stored = [&](const char* text) { return cdx_fit_key(encode_text(c.page, text), 20, ' '); };
    const std::vector<std::pair<std::string, std::uint32_t>> expected_tn = {
        {stored("mañana"), 1}, {stored("peñón"), 3}, {stored("ñu"), 2}};
    EXPECT_EQ(entries_of(index.cdx_order(1).tag()), expected_tn);
    EXPECT_EQ(stored("mañana").substr(0, 6), "ma" + enye + "ana");
    const auto tu = entries_of(index.cdx_order(2).tag());
    ASSERT_EQ(tu.size(), 3u);
    EXPECT_EQ(tu[0].first.substr(0, 6), "MA" + upper_enye + "ANA");
    // Every key is the record's own bytes.
    for (const auto& [key, recno] : entries_of(index.cdx_order(1).tag())) {
      ASSERT_TRUE(table->go_to(recno));
      EXPECT_EQ(key, std::string(table->raw_field(1))) << recno;
    }

    // Seeks typed as text find the rows, and verification agrees with the keys.
    ASSERT_TRUE(table->set_order("TN"));
    for (const auto& [text, recno] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"mañana", 1}, {"ñu", 2}, {"peñón", 3}}) {
      Result<bool> found = table->seek(Value(text));
      ASSERT_TRUE(found);
      EXPECT_TRUE(*found) << text;
      EXPECT_EQ(table->rec_no(), recno) << text;
    }
    const std::vector<std::string> problems = verify_cdx_table(*table, index);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

// Whether some other open file description holds a lock on the byte at `offset`.
bool byte_is_locked(const std::filesystem::path& path, off_t offset) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = 1;
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0) ADD_FAILURE() << "F_OFD_GETLK";
  return probe.l_type != F_UNLCK;
}

// Runs `hold` in a child process (its own descriptors, like another program), which then
// keeps what it took until the parent is done: the parent runs `check` meanwhile.
template <typename Hold, typename Check>
void while_another_process_holds(Hold hold, Check check) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    const char ok = hold() ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char ignored;
    (void)!::read(done[0], &ignored, 1);  // Returns when the parent closes its end.
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char ok = 'n';
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, 'y');
  check();
  ::close(done[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST(LockScheme, LocksFollowTheStructuralIndexFlagAcrossProcesses) {
  struct Case {
    const char* name;
    bool with_index;
  };
  for (const Case c : {Case{"no structural index", false}, Case{"structural index", true}}) {
    SCOPED_TRACE(c.name);
    testing::TestFolder folder;
    const auto path = folder / "L.DBF";
    CdxPageCache cache;
    {
      auto table = DbfTable::create(path, {{"NOMBRE", 'C', 16, 0}});
      ASSERT_TRUE(table);
      for (const char* name : {"uno", "dos", "tres"}) append_row(**table, name);
      if (c.with_index) {
        ASSERT_TRUE(cdx_create_tag(**table, cache, {"TN", "NOMBRE", "", false, false}));
      }
      ASSERT_TRUE((*table)->close());
    }
    auto ours = open_table(path, cache);
    ASSERT_TRUE(ours);
    const std::uint32_t header_length = ours->header().header_length;  // 32 + 32 + 1.
    const std::uint32_t record_length = 17;
    ASSERT_EQ(ours->header().record_length, record_length);
    const off_t append_lock = c.with_index ? 0x7FFFFFFE : 0x40000000;
    const auto record_lock = [&](std::uint32_t r) -> off_t {
      return c.with_index ? 0x7FFFFFFE - r : 0x40000000 + header_length + (r - 1) * record_length;
    };
    const auto other_record_lock = [&](std::uint32_t r) -> off_t {
      return c.with_index ? 0x40000000 + header_length + (r - 1) * record_length : 0x7FFFFFFE - r;
    };

    // Another program that uses this engine locks row 2: the byte its scheme names.
    while_another_process_holds(
        [&] {
          CdxPageCache child_cache;
          auto theirs = open_table(path, child_cache).release();  // Kept until the child exits.
          return theirs && theirs->lock_record(2);
        },
        [&] {
          EXPECT_TRUE(byte_is_locked(path, record_lock(2)));
          EXPECT_FALSE(byte_is_locked(path, other_record_lock(2)));
          EXPECT_FALSE(ours->lock_record(2));
          EXPECT_TRUE(ours->lock_record(3));
          ASSERT_TRUE(ours->unlock());
        });
    // And the file lock covers every row's byte in that scheme.
    while_another_process_holds(
        [&] {
          CdxPageCache child_cache;
          auto theirs = open_table(path, child_cache).release();
          return theirs && theirs->lock_file();
        },
        [&] {
          EXPECT_TRUE(byte_is_locked(path, record_lock(1)));
          EXPECT_TRUE(byte_is_locked(path, record_lock(3)));
          EXPECT_FALSE(ours->lock_record(1));
        });
    // Another driver holding the bytes of that scheme keeps us out: a row and the append lock.
    while_another_process_holds(
        [&] {
          const int fd = ::open(path.c_str(), O_RDWR);
          return lock_bytes(fd, record_lock(1), 1, LockKind::Exclusive) &&
                 lock_bytes(fd, append_lock, 1, LockKind::Exclusive);
        },
        [&] {
          EXPECT_FALSE(ours->lock_record(1));
          EXPECT_TRUE(ours->lock_record(2));
          ASSERT_TRUE(ours->unlock());
          Result<void> appended = ours->append();
          ASSERT_FALSE(appended);
          EXPECT_TRUE(has_code(appended.error(), TableErrorCode::Locked));
        });
    EXPECT_TRUE(ours->lock_record(1));
    ASSERT_TRUE(ours->append());
    EXPECT_EQ(ours->rec_no(), 4u);
    EXPECT_TRUE(byte_is_locked(path, record_lock(4)));  // Ours, seen from another description.
    ASSERT_TRUE(ours->unlock());
  }
}

TEST(TagWalk, ASkipInsideTheLeafSeesAnotherWritersChangeAtOnce) {
  testing::TestFolder folder;
  const auto path = folder / "W.DBF";
  CdxPageCache setup_cache, reader_cache, writer_cache;  // Each like another program.
  {
    auto table = DbfTable::create(path, {{"NOMBRE", 'C', 10, 0}});
    ASSERT_TRUE(table);
    for (const char* name : {"B", "D", "F", "H"}) append_row(**table, name);  // Rows 1-4, one leaf.
    ASSERT_TRUE(cdx_create_tag(**table, setup_cache, {"TN", "NOMBRE", "", false, false}));
    ASSERT_TRUE((*table)->close());
  }
  auto reader = open_table(path, reader_cache);
  auto writer = open_table(path, writer_cache);
  ASSERT_TRUE(reader && writer);
  ASSERT_TRUE(reader->set_order("TN"));
  ASSERT_TRUE(reader->go_top());
  ASSERT_EQ(reader->rec_no(), 1u);  // B

  append_row(*writer, "C");  // Row 5 now sorts right after B.
  ASSERT_TRUE(reader->skip(1));
  EXPECT_EQ(reader->rec_no(), 5u);

  ASSERT_TRUE(writer->go_to(2));  // D becomes A: the entry after C is F now.
  ASSERT_TRUE(writer->lock_current());
  ASSERT_TRUE(writer->put(1, Value("A")));
  ASSERT_TRUE(writer->unlock());
  ASSERT_TRUE(reader->skip(1));
  EXPECT_EQ(reader->rec_no(), 3u);

  append_row(*writer, "E");  // Row 6 sorts right before F: a step back meets it.
  ASSERT_TRUE(reader->skip(-1));
  EXPECT_EQ(reader->rec_no(), 6u);
}

}  // namespace
}  // namespace data
