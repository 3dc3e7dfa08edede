// The production index as the table uses it, on copies of the sample tables: orders
// walked and sought through the table, every key recomputed from its record, and every
// tag kept right through appends, key changes, deletions and recalls.

#include <gtest/gtest.h>

#include <random>

#include "data/xbase/cdx_test_support.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/cdx_table_verify.h"
#include "base/code_page.h"
#include "support/dbf_test_folder.h"

namespace data {
namespace {

using namespace cdx_test;

// Each instance copies one sample set into a fresh folder, so a test may change the files. It then
// opens the set's table with the production index attached through cdx_index_opener, which uses
// the fixture's own page cache.
class CdxTableFixture : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto fixtures = data::testing::xbase_fixtures();
    // A skip issued in SetUp also skips the test body.
    if (fixtures.empty()) GTEST_SKIP() << "sample tables not present";
    m_set = fixtures / GetParam();
    data::testing::copy_fixture_set(m_set, m_folder.path());
    std::string upper = GetParam();
    // Set folders are named in lowercase, while the table file is uppercase. For example "small"
    // opens SMALL.DBF.
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    TableOpenOptions options;
    options.production_index = cdx_index_opener(m_cache);
    auto table = DbfTable::open(m_folder / (upper + ".DBF"), options);
    ASSERT_TRUE(table) << table.error().text;
    m_table = std::move(*table);
    // dynamic_cast returns null if the table attached some other kind of index, which the next
    // assertion catches.
    m_index = dynamic_cast<CdxTableIndex*>(m_table->production_index());
    ASSERT_NE(m_index, nullptr);
  }

  // Collects record numbers in the controlling order until the table reports eof or bof. A
  // backward walk is reversed, so it can be compared with the same forward expected list.
  std::vector<std::uint32_t> walk(bool backwards) {
    std::vector<std::uint32_t> recnos;
    EXPECT_TRUE(backwards ? m_table->go_bottom() : m_table->go_top());
    while (!m_table->eof() && !m_table->bof()) {
      recnos.push_back(m_table->rec_no());
      EXPECT_TRUE(m_table->skip(backwards ? -1 : 1));
    }
    if (backwards) std::reverse(recnos.begin(), recnos.end());
    return recnos;
  }

  std::vector<std::string> verify() { return verify_cdx_table(*m_table, *m_index); }

  data::testing::TestFolder m_folder;
  std::filesystem::path m_set;
  // Members are destroyed in reverse order, so the table goes before the cache it uses and before
  // the folder holding its files.
  CdxPageCache m_cache;
  std::unique_ptr<DbfTable> m_table;
  CdxTableIndex* m_index = nullptr;
};

TEST_P(CdxTableFixture, EveryKeyMatchesItsRecord) {
  const auto problems = verify();
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
}

TEST_P(CdxTableFixture, NavigatesEveryOrderThroughTheTable) {
  // For each tag there are two expected walks: walk-<tag>.txt with deleted rows hidden, and
  // walk-<tag>-all.txt with them shown.
  for (const ExpectedTag& t : read_expected_tags(m_set)) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(m_table->set_order(t.name));
    const auto visible = read_walk(m_set / "expected" / ("walk-" + t.name + ".txt"));
    const auto all = read_walk(m_set / "expected" / ("walk-" + t.name + "-all.txt"));
    m_table->set_deleted_rows(DeletedRows::Hidden);
    EXPECT_EQ(walk(false), visible);
    EXPECT_EQ(walk(true), visible);
    m_table->set_deleted_rows(DeletedRows::Shown);
    EXPECT_EQ(walk(false), all);
  }
  // An empty order name selects natural record order and leaves no controlling order.
  ASSERT_TRUE(m_table->set_order(""));  // Blank: natural order.
  EXPECT_EQ(m_table->controlling_order(), nullptr);
  EXPECT_FALSE(m_table->set_order("NOSUCHTAG"));
}

TEST_P(CdxTableFixture, AnswersEveryRecordedSeekThroughTheTable) {
  const auto lines = read_lines(m_set / "expected" / "seeks.tsv");
  // Row 0 of seeks.tsv is the header and is skipped.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // The columns are: tag, key type, key text, key bytes in hex, exact or soft, deleted rows
    // hidden or shown, and the expected outcome.
    const auto p = split(lines[i]);
    SCOPED_TRACE(lines[i]);
    ASSERT_TRUE(m_table->set_order(p[0]));
    m_table->set_deleted_rows(p[5] == "hidden" ? DeletedRows::Hidden : DeletedRows::Shown);
    Value key;
    if (p[1] == "N") {
      key = Value(std::stod(p[2]));
    } else if (p[1] == "D") {
      // The file writes dates as YYYY-MM-DD, and STOD wants YYYYMMDD. For example "2023-07-04"
      // becomes "20230704". An empty field gives the blank Date.
      key = Value(p[2].empty() ? Date{} : STOD(p[2].substr(0, 4) + p[2].substr(5, 2) + p[2].substr(8, 2)));
    } else {
      // The seek hands over these exact bytes; as text they are their Windows-1252 reading.
      key = Value(decode_text(CodePage::Windows1252, from_hex(p[3])));
    }
    auto found = m_table->seek(key, p[4] == "soft" ? SeekMode::Soft : SeekMode::Exact);
    ASSERT_TRUE(found) << found.error().text;
    // The outcome is written the same way as the expected column: "EOF", "FOUND n" for an exact
    // hit, or "SOFT n" for a soft landing on record n.
    const std::string got =
        m_table->eof() ? "EOF" : (*found ? "FOUND " : "SOFT ") + std::to_string(m_table->rec_no());
    EXPECT_EQ(got, p[6]);
    // The table's found flag must agree with the value that seek returned.
    EXPECT_EQ(m_table->found(), *found);
  }
}

// Runs each fixture test once for each of the four sample sets.
INSTANTIATE_TEST_SUITE_P(Sets, CdxTableFixture, ::testing::Values("small", "large", "special", "appended"));

// Random appends, key changes, deletions and recalls on the small sample table, with the
// whole index checked against the table after each batch.
TEST(CdxTableMaintenance, EveryTagStaysRightThroughAppendsChangesAndDeletions) {
  const auto fixtures = data::testing::xbase_fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "sample tables not present";
  data::testing::TestFolder folder;
  data::testing::copy_fixture_set(fixtures / "small", folder.path());
  CdxPageCache cache;
  TableOpenOptions options;
  options.production_index = cdx_index_opener(cache);
  auto opened = DbfTable::open(folder / "SMALL.DBF", options);
  ASSERT_TRUE(opened) << opened.error().text;
  DbfTable& table = **opened;
  auto* index = dynamic_cast<CdxTableIndex*>(table.production_index());
  ASSERT_NE(index, nullptr);

  std::mt19937 rng(11);
  // The values include accented text, two cases of the same word, and an empty value, to exercise
  // the case and code-page handling in the keys.
  const char* businesses[] = {"ALFA", "BETA", "CAFÉ", "café", "ÑANDÚ", "ZETA", ""};
  // Fills the four indexed fields of the current record. A failed ASSERT inside this void lambda
  // returns only from the lambda, and the test goes on running.
  auto random_fields = [&] {
    const std::string codigo = "COD" + std::to_string(10000 + rng() % 90000);
    ASSERT_TRUE(table.put("NEGOCIO", Value(businesses[rng() % std::size(businesses)])));
    // About one time in three, CODIGO gets a lowercase prefix. For example "COD12345" becomes
    // "cod12345".
    ASSERT_TRUE(table.put("CODIGO", Value(rng() % 3 ? codigo : std::string("cod") + codigo.substr(3))));
    // About one record in ten gets a blank date.
    ASSERT_TRUE(table.put("FECHA", Value(rng() % 10 ? Date::from_ymd(2020 + rng() % 8, 1 + rng() % 12, 1 + rng() % 28)
                                                    : Date{})));
    // rng() % 200000 ranges over 0..199999, so after subtracting 100000 and dividing by 100, MONTO
    // falls between -1000.00 and 999.99.
    ASSERT_TRUE(table.put("MONTO", Value((static_cast<double>(rng() % 200000) - 100000) / 100.0)));
  };
  for (int batch = 0; batch < 4; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    for (int i = 0; i < 150; ++i) {
      // Each appended record is filled while it is held, and the next unlock releases it.
      ASSERT_TRUE(table.append());
      random_fields();
      ASSERT_TRUE(table.unlock());
    }
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(table.go_to(1 + rng() % table.last_rec()));
      // The record is locked before any change. Every branch ends at the same unlock below.
      ASSERT_TRUE(table.lock_current());
      const unsigned what = rng() % 4;
      if (what == 0) {
        // This flips the record's state: a deleted record is recalled and a live one is deleted.
        ASSERT_TRUE(table.deleted() ? table.recall() : table.delete_record());
      } else if (what == 1) {
        ASSERT_TRUE(table.put("CODIGO", Value("COD" + std::to_string(rng() % 100000))));
      } else {
        random_fields();
      }
      ASSERT_TRUE(table.unlock());
    }
    // The whole index is checked against the table after every batch, so a fault is reported
    // within the batch that caused it.
    const auto problems = verify_cdx_table(table, *index);
    ASSERT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
  }
  // Navigation in a changed order: T4 is descending, so the walk starts at the greatest key.
  ASSERT_TRUE(table.set_order("T4"));
  ASSERT_TRUE(table.go_top());
  std::string previous = table.text(table.field_pos("CODIGO"));
  std::size_t steps = 0;
  // Counts each skip that lands on a record. The top record itself is not counted.
  while (!table.eof()) {
    ASSERT_TRUE(table.skip(1));
    if (table.eof()) break;
    ++steps;
  }
  EXPECT_GT(steps, 1000u);
  // Closing is asserted so that errors raised while closing the table also fail the test.
  ASSERT_TRUE(table.close());
}

}  // namespace
}  // namespace data
