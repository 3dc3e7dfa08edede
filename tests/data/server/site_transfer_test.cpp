// Moving a hotel to the database server and back gives the same tables: every row's bytes, memos
// and deleted flag, every tag's definition and walk, and indexes the verifier accepts.

#include <gtest/gtest.h>

#include <sstream>

#include "backends.h"
#include "data/clock.h"
#include "data/demo_site.h"
#include "data/message_box_sink.h"
#include "data/program_folder.h"
#include "data/schema_catalogue.h"
#include "data/server/site_transfer.h"
#include "data/site_builder.h"
#include "data/wtable_session.h"
#include "data/xbase/cdx_table_verify.h"

namespace data {
namespace {

// Opens the table exclusively with its production index through the shared page cache. On failure
// it records a test failure and returns nullptr, so callers assert on the pointer.
std::unique_ptr<DbfTable> open_dbf(const std::filesystem::path& path, CdxPageCache& cache) {
  TableOpenOptions options;
  options.share = Share::Exclusive;
  options.production_index = cdx_index_opener(cache);
  Result<std::unique_ptr<DbfTable>> table = DbfTable::open(path, options);
  if (!table) ADD_FAILURE() << path << ": " << table.error().text;
  return table ? std::move(*table) : nullptr;
}

// Every row as its field bytes (memos as their text) and deleted flag.
std::vector<std::string> rows_of(DbfTable& table) {
  std::vector<std::string> rows;
  // Deleted rows are shown while walking, so every record number from 1 to last_rec is read with
  // its flag. Hidden is restored before returning, so the tag walks that follow skip deleted rows.
  table.set_deleted_rows(DeletedRows::Shown);
  for (std::uint32_t recno = 1; recno <= table.last_rec(); ++recno) {
    EXPECT_TRUE(table.go_to(recno));
    std::string row = table.deleted() ? "*" : " ";
    for (int pos = 1; pos <= table.field_count(); ++pos) {
      // A row reads like "*|ABC  |12", with a leading * for deleted. Memos are compared by their
      // text, because their raw field is a reference into the memo file that may differ between
      // copies.
      row += "|" + (table.field(pos).is_memo() ? table.get(pos).text() : std::string(table.raw_field(pos)));
    }
    rows.push_back(row);
  }
  table.set_deleted_rows(DeletedRows::Hidden);
  return rows;
}

// Each tag's definition and the rows of a walk in its order.
std::vector<std::string> tags_of(DbfTable& table) {
  std::vector<std::string> tags;
  TableIndex* index = table.production_index();
  // A table without a production index gives an empty list, so two such tables compare equal.
  if (!index) return tags;
  for (std::size_t i = 1; i <= index->order_count(); ++i) {
    // A cast to a reference throws std::bad_cast if an order is not a CDX order, and gtest reports
    // that as a failure of the test.
    auto& order = dynamic_cast<CdxTableOrder&>(index->order(i));
    const CdxTagHeader& header = order.tag().header();
    std::ostringstream tag;
    // Produces a line like "NAME UPPER(NAME) FOR  0 10: 3 1 2": the definition, then the record
    // numbers in tag order.
    tag << order.name() << " " << header.key_expression << " FOR " << header.for_expression << " "
        << header.descending << " " << header.key_length << ":";
    EXPECT_TRUE(table.set_order(order.name()));
    EXPECT_TRUE(table.go_top());
    while (!table.eof()) {
      tag << " " << table.rec_no();
      EXPECT_TRUE(table.skip());
    }
    tags.push_back(tag.str());
  }
  // Returns the table to record order for the next caller.
  EXPECT_TRUE(table.set_order(""));
  return tags;
}

// Builds a demo site on disk, changes some rows, copies every table to an emptied server database
// and back into another folder, then compares each pair.
TEST(SiteTransfer, ADemoHotelMovedToTheServerAndBackIsIdentical) {
  test_support::TempFolder site("qv_site");
  test_support::TempFolder back("qv_back");
  Result<SchemaCatalogue> catalogue = SchemaCatalogue::load(SchemaCatalogue::default_folder());
  ASSERT_TRUE(catalogue) << catalogue.error().text;
  std::ostringstream log;
  HeadlessMessageBoxSink messages(log);
  SteadyRetryClock retry;
  TableSession tables(TableSettings{site.path(), "", 0, "", "MLS", "DBFCDX"}, messages, retry);
  const SiteBuilder builder(*catalogue, cdx_index_creator(tables.page_cache()));
  const WorkstationClock today;
  ASSERT_TRUE(create_demo_site(builder, tables, site.path(), DemoMailSandbox{}, today));
  // The lookup ignores case, so it works whatever case the site builder used for the folder name.
  const std::filesystem::path bases = find_case_insensitive(site.path(), "BASES");

  // Some rows deleted, and a memo with every awkward character, so that both travel too.
  CdxPageCache cache;
  {
    // Deletes record 1 and appends a row whose memo holds a tab, a backslash, an accented letter
    // and CR LF, so that deleted flags and memo escaping are both exercised.
    auto msgs = open_dbf(bases / "E_MSGS.DBF", cache);
    ASSERT_TRUE(msgs);
    ASSERT_TRUE(msgs->go_to(1));
    ASSERT_TRUE(msgs->delete_record());
    ASSERT_TRUE(msgs->append());
    for (int pos = 1; pos <= msgs->field_count(); ++pos) {
      if (msgs->field(pos).type == 'M') {
        ASSERT_TRUE(msgs->put(pos, Value("tab\there\\ línea\r\nfin")));
      }
    }
    ASSERT_TRUE(msgs->close());
  }

  // A database of its own: the copies replace every table there.
  Result<std::unique_ptr<ServerSession>> connected = ServerSession::connect(
      test_support::PgServer::in(QV_PG_SERVER_DIR, QV_PG_SERVER_SCRIPT).conninfo_for("qv_transfer"));
  ASSERT_TRUE(connected) << connected.error().text;
  std::unique_ptr<ServerSession> session = std::move(*connected);
  Result<std::vector<std::string>> old_tables = server_table_names(session->connection());
  ASSERT_TRUE(old_tables);
  // Drops every table and empties the catalogue, so the copy starts from an empty database and no
  // earlier run's tables come back.
  for (const std::string& name : *old_tables) {
    ASSERT_TRUE(session->connection().run("DROP TABLE IF EXISTS " + server_table_sql_name(name)));
  }
  ASSERT_TRUE(session->connection().run("DELETE FROM qv_catalogue_tables; DELETE FROM qv_catalogue_fields; DELETE FROM qv_catalogue_tags"));
  Result<std::vector<MovedTable>> there = copy_folder_to_server(*session, bases, cache);
  ASSERT_TRUE(there) << there.error().text;
  Result<std::vector<MovedTable>> again = copy_folder_from_server(*session, back.path(), cache);
  ASSERT_TRUE(again) << again.error().text;
  ASSERT_EQ(there->size(), again->size());
  // Requiring more than ten tables keeps an empty or failed demo site from passing as identical.
  ASSERT_GT(there->size(), 10u);

  for (const MovedTable& moved : *there) {
    SCOPED_TRACE(moved.name);
    // The original is found ignoring case, while the copy is looked up under the exact name given
    // in the transfer result.
    auto original = open_dbf(find_case_insensitive(bases, moved.name + ".DBF"), cache);
    auto copy = open_dbf(back / (moved.name + ".DBF"), cache);
    ASSERT_TRUE(original && copy);
    EXPECT_EQ(copy->code_page(), original->code_page());
    ASSERT_EQ(copy->structure().size(), original->structure().size());
    EXPECT_EQ(rows_of(*copy), rows_of(*original));
    EXPECT_EQ(tags_of(*copy), tags_of(*original));
    if (auto* index = dynamic_cast<CdxTableIndex*>(copy->production_index())) {
      const std::vector<std::string> problems = verify_cdx_table(*copy, *index);
      // gtest evaluates the streamed message only when the check fails, so front() is called only
      // on a non-empty list.
      EXPECT_TRUE(problems.empty()) << problems.front();
    }
  }
}

}  // namespace
}  // namespace data
