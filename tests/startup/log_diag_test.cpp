/*
 * Tests the dialog log written by NEW_LOG_DIAG and the password log written by LOG_PASSWORD.
 * LogSite builds indexed LOG_DIAG and FONTS tables in a session fixture, fills in the settings of
 * a logged-in user and pins a manual clock. This lets each written field be compared with a known
 * value.
 */
#include "startup/log_diag.h"

#include <gtest/gtest.h>

#include "../data/wtable_test_support.h"
#include "data/record_change.h"
#include "base/text.h"
#include "data/use_table.h"

namespace startup {
namespace {

using data::testing::SessionFixture;

// A program folder with LOG_DIAG and FONTS, and the settings of a logged-in user.
struct LogSite {
  LogSite() {
    data::testing::create_indexed_table(f.session, "LOG_DIAG", f.folder / "BASES");
    data::testing::create_indexed_table(f.session, "FONTS", f.folder / "BASES");
    // These settings are copied into each new log row, and XID_MENU is cleared once it has been
    // used.
    settings.XU_COMP = data::Value("HOTEL1");
    settings.XUSER_ABREVIA = "ADM";
    settings.EXT_MODULO = "MLS";
    settings.XID_MENU = data::Value(2984);
  }
  // One old row dated `days` before today.
  void add_row_aged(int days) {
    auto log = data::USE(f.session, {}, "LOG_DIAG");
    data::ADD_NEW_REC(f.session);
    log->put("DIALOGO", data::Value("VIEJO"));
    log->put("FECHA", data::Value(clock.today() - days));
    data::UNLOCK_NEW_REC(f.session);
  }
  // Opened through the LOG_DIA2 index, the order in which GoBottom in the first test reaches the
  // newest row.
  std::unique_ptr<data::WDBTable> log() { return data::USE(f.session, {}, "LOG_DIAG", "LOG_DIA2"); }

  SessionFixture f;
  Settings settings;
  data::ManualClock clock{data::Date::from_ymd(2026, 12, 9), "09:15:00"};
};

class LogDiag : public ::testing::Test, protected LogSite {};

TEST(NewLogDiag, ReusesTheOldestRowOnlyWhenItIsOlderThan240Days) {
  struct Case { int age_days; std::uint32_t rows_after; };
  // A row 241 days old is overwritten in place, leaving one row; at exactly 240 days a new row is
  // appended, making two.
  constexpr Case kCases[] = {{241, 1}, {240, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.age_days);
    // A fresh site per case, so the rows of one case never reach the other.
    LogSite site;
    site.add_row_aged(c.age_days);
    NEW_LOG_DIAG(site.settings, site.f.session, site.clock, {}, "MAILSERVER");
    auto table = site.log();
    EXPECT_EQ(table->LastRec(), c.rows_after);
    table->GoBottom();  // The newest row: the one just written.
    EXPECT_EQ(data::ALLTRIM(table->get("DIALOGO").text()), "MAILSERVER");
    EXPECT_EQ(data::ALLTRIM(table->get("NEGOCIO").text()), "HOTEL1");
    EXPECT_EQ(table->get("ID_DIAG").number(), 2984);
    EXPECT_EQ(data::ALLTRIM(table->get("USUARIO").text()), "ADM");
    EXPECT_EQ(data::ALLTRIM(table->get("MODULO").text()), "MLS");
    EXPECT_EQ(data::ALLTRIM(table->get("HORA").text()), "09:15:00");
    // INFO_USER only has to contain " / "; the rest of its content is not pinned.
    EXPECT_NE(table->get("INFO_USER").text().find(" / "), std::string::npos);
    EXPECT_EQ(site.settings.XID_MENU.number(), 0);  // Consumed.
  }
}

TEST_F(LogDiag, SkipsHelperDialogsAndLeavesTheCurrentAreaAlone) {
  auto fonts = data::USE(f.session, {}, "FONTS");
  // Six helper dialog names in mixed spellings, none of which may add a row.
  for (const char* name : {"XLOGINUSR", "CHECK_DB2", "obsearch1", "Wait_x", "PREVIEW800A", "while_print"}) {
    NEW_LOG_DIAG(settings, f.session, clock, {}, name);
  }
  EXPECT_EQ(log()->LastRec(), 0u);
  // FONTS is made the current area so the check after logging can see whether NEW_LOG_DIAG put it
  // back.
  f.session.areas().select(fonts->Area);
  NEW_LOG_DIAG(settings, f.session, clock, {}, "xloginusr");  // Only the upper-case spelling is skipped.
  EXPECT_EQ(f.session.areas().current(), fonts->Area);
  EXPECT_EQ(log()->LastRec(), 1u);
}

TEST_F(LogDiag, PasswordChangesAreLoggedOnlyWhenTheUsersTableAsksForIt) {
  data::testing::create_indexed_table(f.session, "ADASIPA", f.folder / "BASES");
  data::testing::create_indexed_table(f.session, "USUARIOS", f.folder / "BASES");
  auto users = data::USE(f.session, {}, "USUARIOS");
  data::ADD_NEW_REC(f.session);
  users->put("NOMBRE", data::Value("ANA"));
  data::UNLOCK_NEW_REC(f.session);
  // The last argument is stored as ORIGEN, and the new password, not the old one, lands in P2.
  LOG_PASSWORD(settings, f.session, clock, {}, "old", "new", *users, 2);
  auto adasipa = data::USE(f.session, {}, "ADASIPA");
  ASSERT_EQ(adasipa->LastRec(), 1u);
  adasipa->GoTop();
  EXPECT_EQ(data::ALLTRIM(adasipa->get("NOMBRE").text()), "ANA");
  EXPECT_EQ(data::ALLTRIM(adasipa->get("P2").text()), "new");
  EXPECT_EQ(adasipa->get("ORIGEN").number(), 2);
}

}  // namespace
}  // namespace startup
