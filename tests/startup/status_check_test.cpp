/*
 * Tests the status that print_status builds from the health file and the mail-server heartbeat,
 * and checks that the health file reads back as written. Each case writes a beat into a fresh
 * folder, plus a health record unless the case has no file. It then checks the exit status and the
 * start of the first printed line.
 */
#include "startup/status_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "data/health_file.h"
#include "data/heartbeat.h"
#include "startup/command_line.h"
#include "support/temp_folder.h"

namespace startup {
namespace {

// The current moment in seconds, against which the age of last_cycle is measured.
constexpr std::int64_t kNow = 1'800'000'000;

// What a monitoring check sees for each state of the server's site.
TEST(StatusCheck, HealthyOnlyWithARecentCycleAFreshBeatAndNeitherRepeatedErrorsNorAGrowingQueue) {
  struct Case {
    const char* what;
    std::int64_t cycle_age;      // Seconds since the last cycle; negative: no health file.
    bool is_beat_fresh;
    std::int64_t failed_cycles;
    std::int64_t growing_cycles;
    int status;
    const char* first_line;      // Beginning of the first line printed.
  };
  // The cases bracket each limit: a cycle 30 s old is recent and 301 s is stale; 4 failed cycles
  // pass and 5 fail; 9 growing cycles pass and 10 fail. With the clock at 10:00, a beat from 09:59
  // is fresh and one from 09:50 is stale.
  const Case kCases[] = {
      {"healthy", 30, true, 0, 0, kExitOk, "healthy"},
      {"a few failures", 30, true, 4, 9, kExitOk, "healthy"},
      {"stale cycle", 301, true, 0, 0, kExitFailure, "not healthy: stale"},
      {"stale heartbeat", 30, false, 0, 0, kExitFailure, "not healthy: stale heartbeat"},
      {"repeated errors", 30, true, 5, 0, kExitFailure, "not healthy: repeated errors"},
      {"growing queue", 30, true, 0, 10, kExitFailure, "not healthy: growing queue"},
      {"never ran", -1, true, 0, 0, kExitFailure, "not healthy: no health file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder{"status"};
    const data::ProgramFolder site(folder.path());
    const data::ManualClock clock(data::Date::from_ymd(2026, 12, 13), "10:00:00");
    data::HEARTBEAT(site, data::kMailServerBeat, clock.today(), c.is_beat_fresh ? "09:59:00" : "09:50:00");
    if (c.cycle_age >= 0) {
      data::HealthRecord record;
      record.last_cycle = kNow - c.cycle_age;
      record.failed_cycles = c.failed_cycles;
      record.growing_cycles = c.growing_cycles;
      record.outbox_depth = 7;
      record.last_error = "Error conectando SMTP!: smtp.hotel.test (-11)";
      ASSERT_TRUE(data::write_health(site, record));
    }
    std::ostringstream out;
    EXPECT_EQ(print_status(site, kNow, clock, out), c.status) << out.str();
    EXPECT_TRUE(out.str().starts_with(c.first_line)) << out.str();
    if (c.cycle_age >= 0) {
      // The outbox depth is printed whenever a health record exists, healthy or not.
      EXPECT_NE(out.str().find("outbox waiting:  7"), std::string::npos) << out.str();
    }
  }
}

TEST(StatusCheck, TheHealthFileReadsBackAsWritten) {
  test_support::TempFolder folder{"status"};
  const data::ProgramFolder site(folder.path());
  // The values follow the order of HealthRecord's fields; the error text holds a line break on
  // purpose.
  data::HealthRecord record{1, 2, 3, 4, 5, 6, 7, 30, "línea uno\nlínea dos"};
  ASSERT_TRUE(data::write_health(site, record));
  const data::Result<data::HealthRecord> read = data::read_health(site);
  ASSERT_TRUE(read) << read.error().text;
  // Comparing health_text of both records covers every field without naming each one.
  EXPECT_EQ(data::health_text(*read), data::health_text(record));
  EXPECT_EQ(read->last_error, "línea uno línea dos");  // One line, whatever the error said.
}

}  // namespace
}  // namespace startup
