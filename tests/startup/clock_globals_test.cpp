/*
 * Tests which clock XDATE, XTIME and the server getters read, depending on the driver and
 * connection, along with the heartbeat and garbage counters. SetUp resets settings and installs a
 * manual workstation clock and a server clock that counts its calls, so a test can prove whether
 * the server was asked.
 */
#include "startup/clock_globals.h"

#include <gtest/gtest.h>

#include "data/clock.h"
#include "startup/settings.h"
#include "support/temp_folder.h"

namespace startup {
namespace {

namespace fs = std::filesystem;

const data::Date kWorkstationDay = data::Date::from_ymd(2026, 12, 9);
const data::Date kServerDay = data::Date::from_ymd(2026, 12, 10);

class ClockGlobals : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    settings().workstation_clock = std::make_shared<data::ManualClock>(kWorkstationDay, "14:30:00");
    settings().server_clock = [this] {
      ++m_server_calls;
      // The answer's date text is read day first and comes out as kServerDay; 3723000 milliseconds
      // is 1 h 2 min 3 s, the 01:02:03 expected from XTIME.
      return std::optional<data::ServerClockAnswer>({"10/12/26", "", 3723000});
    };
  }
  void TearDown() override { reset_settings(); }
  int m_server_calls = 0;
};

TEST_F(ClockGlobals, LocalModeNeverAsksTheServer) {
  // The DBFCDX driver keeps the workstation clock even with XADS_MYCONNECTION set.
  settings().DEF_RDD = "DBFCDX";
  settings().XADS_MYCONNECTION = true;
  EXPECT_EQ(XDATE(), kWorkstationDay);
  EXPECT_EQ(XTIME(), "14:30:00");
  EXPECT_EQ(m_server_calls, 0);
}

TEST_F(ClockGlobals, ServerModeWithoutConnectionUsesTheWorkstation) {
  settings().DEF_RDD = "ADSCDX";
  // An unset connection and a false one both fall back to the workstation.
  for (const std::optional<bool> connection : {std::optional<bool>(), std::optional<bool>(false)}) {
    settings().XADS_MYCONNECTION = connection;
    EXPECT_EQ(XDATE(), kWorkstationDay);
    EXPECT_EQ(XTIME(), "14:30:00");
    EXPECT_EQ(GET_SERVERDATE(), kWorkstationDay);
  }
  EXPECT_EQ(m_server_calls, 0);
}

TEST_F(ClockGlobals, ServerModeReadsTheServerClock) {
  settings().DEF_RDD = "ADSCDX";
  settings().XADS_MYCONNECTION = true;
  EXPECT_EQ(XDATE(), kServerDay);
  EXPECT_EQ(XTIME(), "01:02:03");
  EXPECT_EQ(GET_SERVERTIME(), "01:02:03");
  // XDATE, XTIME and GET_SERVERTIME each ask the server once; nothing is kept between calls.
  EXPECT_EQ(m_server_calls, 3);
}

TEST_F(ClockGlobals, HeartbeatUsesTheProgramFolderAndClock) {
  const test_support::TempFolder folder_made("qv_beat");
  const fs::path& root = folder_made.path();
  settings().program_folder = data::ProgramFolder(root);
  HEARTBEAT("MAILSERV", XDATE(), "14:25:01");
  EXPECT_TRUE(fs::exists(root / "HBEAT" / "MAILSERV.HBT"));
  // The beat was written at 14:25:01 and the workstation clock reads 14:30:00, so its age is 4 min
  // 59 s, or 299 seconds.
  EXPECT_EQ(GET_HEARTBEAT("MAILSERV"), 299);
}

TEST_F(ClockGlobals, GarbageCountWrapsAtAHundred) {
  for (int i = 0; i < 99; ++i) CLEAR_GARBAGE();
  EXPECT_EQ(settings().XGARBAGECOUNT, 99);
  // The hundredth call wraps the count back to 0.
  CLEAR_GARBAGE();
  EXPECT_EQ(settings().XGARBAGECOUNT, 0);
}

}  // namespace
}  // namespace startup
