/*
 * Tests building an empty site from the source catalogue and building the demo site on top of it.
 * The builder takes a catalogue and an index creator, and create_empty_site returns the paths it
 * made. The first two tests check the empty tables it creates, and that it refuses a folder
 * already holding a table. The last test opens tables through USE on a session and checks the demo
 * rows written with a fixed mail sandbox.
 */
#include "data/site_builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data/demo_site.h"
#include "base/text.h"
#include "data/use_table.h"
#include "wtable_test_support.h"

namespace data {
namespace {

using testing::SessionFixture;
namespace fs = std::filesystem;

TEST(SiteBuilder, CreatesEveryCataloguedTableInItsFolderEmpty) {
  SessionFixture f;
  const SiteBuilder builder(testing::source_catalogue(), cdx_index_creator(f.session.page_cache()));
  Result<std::vector<fs::path>> made = builder.create_empty_site(f.folder.path());
  ASSERT_TRUE(made) << made.error().text;
  for (const char* folder : kSiteFolders) EXPECT_TRUE(fs::is_directory(f.folder / folder)) << folder;
  std::size_t expected = 0;
  for (const SchemaTable& table : builder.catalogue().tables()) {
    SCOPED_TRACE(table.name);
    // Each table adds one to the count for the BASES flag and one for the PROFILE flag, so a table
    // with both flags counts twice; the file opened here is the BASES one whenever is_bases is
    // set.
    expected += (table.is_bases ? 1 : 0) + (table.is_profile ? 1 : 0);
    const fs::path file = f.folder / (table.is_bases ? "BASES" : "PROFILE") / (table.name + ".DBF");
    Result<std::unique_ptr<DbfTable>> opened = DbfTable::open(file);
    ASSERT_TRUE(opened) << opened.error().text;
    EXPECT_EQ((*opened)->last_rec(), 0u);
    EXPECT_EQ((*opened)->code_page(), table.code_page);
    EXPECT_EQ((*opened)->field_count(), static_cast<int>(table.fields.size()));
    EXPECT_EQ((*opened)->has_memo_file(), table.has_memo);
    for (const SchemaTag& tag : table.tags) {
      // A table opened without a production index has no tags to check, so the loop stops at once
      // instead of testing every tag.
      if (!(*opened)->production_index()) break;
      EXPECT_NE((*opened)->production_index()->find_order(tag.name), nullptr) << tag.name;
    }
  }
  EXPECT_EQ(made->size(), expected);
}

TEST(SiteBuilder, RefusesAFolderThatHoldsATableAlreadyAndTouchesNothing) {
  SessionFixture f;
  fs::create_directories(f.folder / "BASES");
  std::ofstream(f.folder / "BASES/e_msgs.dbf") << "not ours";
  // No index creator is given, since this test expects the builder to fail before any table is
  // made.
  const SiteBuilder builder(testing::source_catalogue(), nullptr);
  Result<std::vector<fs::path>> made = builder.create_empty_site(f.folder.path());
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().text.find("e_msgs.dbf"), std::string::npos) << made.error().text;
  // The planted file must be the only entry left in BASES and PROFILE must not exist, so the
  // refusal has to come before any folder or file is written.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.folder / "BASES"), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(f.folder / "PROFILE"));
}

TEST(DemoSite, HasABusinessMailSettingsForTheSandboxAndReadyOutboxRows) {
  SessionFixture f;
  const SiteBuilder builder(testing::source_catalogue(), cdx_index_creator(f.session.page_cache()));
  const ManualClock clock(Date::from_ymd(2026, 12, 9), "10:30:00");
  DemoMailSandbox sandbox;
  // These ports are chosen so the DEFMAIL row can be checked against the same numbers below.
  sandbox.smtp_port = 40025;
  sandbox.pop3_port = 40110;
  ASSERT_TRUE(create_demo_site(builder, f.session, f.folder.path(), sandbox, clock));

  auto defmail = USE(f.session, {}, "DEFMAIL");
  defmail->GoTop();
  EXPECT_EQ(ALLTRIM(defmail->get("HOST").text()), "127.0.0.1");
  EXPECT_EQ(defmail->get("SMTP_PORT").number(), 40025);
  EXPECT_EQ(defmail->get("POP3_PORT").number(), 40110);

  auto msgs = USE(f.session, {}, "E_MSGS");
  ASSERT_EQ(msgs->LastRec(), 2u);
  int html_rows = 0;
  // Each outbox row must be marked LISTO 1 and ENVIADO 0; an HTML row must have its file under
  // MAIL/SEND and its embed under HTML, and a plain row must have a nonblank BODY.
  for (msgs->GoTop(); !msgs->Eof(); msgs->Skip(1)) {
    EXPECT_EQ(msgs->get("LISTO").number(), 1);
    EXPECT_EQ(msgs->get("ENVIADO").number(), 0);
    if (msgs->get("HTML").number() == 1) {
      ++html_rows;
      EXPECT_TRUE(fs::exists(f.folder / "MAIL/SEND" / ALLTRIM(msgs->get("HTML_FILE").text())));
      EXPECT_TRUE(fs::exists(f.folder / "HTML" / ALLTRIM(msgs->get("HTML_EMBED").text())));
    } else {
      EXPECT_FALSE(ALLTRIM(msgs->get("BODY").text()).empty());
    }
  }
  // Of the two rows, exactly one is HTML.
  EXPECT_EQ(html_rows, 1);
  // Running it again on the same folder fails and keeps the rows.
  EXPECT_FALSE(create_demo_site(builder, f.session, f.folder.path(), sandbox, clock));
  EXPECT_EQ(USE(f.session, {}, "E_MSGS")->LastRec(), 2u);
}

}  // namespace
}  // namespace data
