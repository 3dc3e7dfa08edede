// The weekly send-time schedule: list reading, the due test over a day, and the start of a row's day.
#include "notify/occupancy/weekly_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "occupancy_site.h"

namespace notify::occupancy {
namespace {

using data::Value;
using Times = std::vector<std::int64_t>;

TEST(SendTimes, ReadsTwoFiveAndEightCharacterEntriesUpToFiftyCharactersAfterTheFirstComma) {
  const std::string kFiveFull = "23:59:59,23:59:59,23:59:59,23:59:59,23:59:59,";  // 45 characters.
  struct Case {
    std::string list;
    Times times;
  };
  const Case kCases[] = {
      {"07, 13:30, 18:00:00", {25200, 48600, 64800}},
      {"  08  ", {28800}},
      {"", {}},
      // Junk entries are left out; a well-formed time past the day is kept (it is never due).
      {"07,xx,7:30,25:00,ab:cd,1:2:3,12:3O", {25200, 90000}},
      // The cut leaves "18:00" of "18:00:00": an hour and minutes.
      {"06," + kFiveFull + "18:00:00", {21600, 86399, 86399, 86399, 86399, 86399, 64800}},
      // The cut leaves "18": an hour.
      {"06," + kFiveFull + "12,18:00:00", {21600, 86399, 86399, 86399, 86399, 86399, 43200, 64800}},
      // The cut leaves "18:0": nothing.
      {"06," + kFiveFull + ",18:00:00", {21600, 86399, 86399, 86399, 86399, 86399}},
      // The first entry is read whole, whatever its length.
      {"06:30:00", {23400}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(parse_send_times(c.list), c.times);
  }
}

TEST(SendTimes, ADayOfTheMondayListAndAnOutage) {
  // Each step: the moment of an evaluation, whether the row is due, and LAST_TIME afterwards (the
  // mail moves it to the moment of the evaluation).
  struct Step {
    const char* list;
    std::int64_t now;
    bool due;
  };
  const Step kDay[] = {
      {"07, 13:30, 18:00:00", 25230, true},   // 07:00:30 with LAST_TIME 0.
      {"07, 13:30, 18:00:00", 25290, false},  // A minute later: 07 is spent.
      {"07, 13:30, 18:00:00", 48610, true},   // 13:30:10.
      {"07, 13:30, 18:00:00", 64800, false},  // Exactly 18:00:00: strictly later only.
      {"07, 13:30, 18:00:00", 64801, true},
  };
  std::int64_t last_time = 0;
  for (const Step& step : kDay) {
    SCOPED_TRACE(step.now);
    EXPECT_EQ(is_due(step.list, last_time, step.now), step.due);
    if (step.due) last_time = step.now;
  }
  EXPECT_EQ(last_time, 64801);

  // Midnight is never due: no moment lies before it.
  EXPECT_FALSE(is_due("00", 0, 86399));
  // Down from 06:00 to 10:00: 07 and 08 give one mail at 10:00, and nothing after it.
  EXPECT_TRUE(is_due("07,08", 21600, 36000));
  EXPECT_FALSE(is_due("07,08", 36000, 36060));
}

TEST(SendTimes, EachWeekdayHasItsField) {
  const char* kFields[] = {"D_HORA", "L_HORA", "K_HORA", "M_HORA", "J_HORA", "V_HORA", "S_HORA"};
  for (int weekday = 1; weekday <= 7; ++weekday) EXPECT_EQ(send_times_field(weekday), kFields[weekday - 1]);
  EXPECT_EQ(send_times_field(0), "");
}

class StartDayTest : public ::testing::Test {
 protected:
  StartDayTest() {
    site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")},
                        {"DESTINO", Value("a@hotel.com")},
                        {"L_HORA", Value("07")},
                        {"LAST_DAY", Value(2)},
                        {"LAST_TIME", Value(25230)}});
    mail_t = data::USE(site.session, {}, "MAIL_T", "MAIL_T");
    mail_t->GoTop();
  }

  std::pair<int, int> row() const {
    return {static_cast<int>(mail_t->get("LAST_DAY").number()),
            static_cast<int>(mail_t->get("LAST_TIME").number())};
  }

  testing::OccupancySite site;
  std::unique_ptr<data::WDBTable> mail_t;
  std::filesystem::path file = site.folder / "MAIL" / "MAIL_T.DAY";
  const data::Date monday = data::Date::from_ymd(2026, 12, 14);
};

TEST_F(StartDayTest, ANewWeekdayResetsTheRow) {
  DayStarts starts(file);
  EXPECT_TRUE(start_day(*mail_t, starts, monday + 1));
  EXPECT_EQ(row(), std::make_pair(3, 0));
  // Started once: later evaluations of the same day leave the row alone.
  data::RecordLock lock{*mail_t};
  mail_t->put("LAST_TIME", Value(30000));
  lock.commit();
  EXPECT_FALSE(start_day(*mail_t, starts, monday + 1));
  EXPECT_EQ(row(), std::make_pair(3, 30000));
}

TEST_F(StartDayTest, AServerStoppedForExactlySevenDaysStartsTheDayAgain) {
  {
    DayStarts starts(file);
    EXPECT_FALSE(start_day(*mail_t, starts, monday));  // LAST_DAY is already Monday.
    ASSERT_TRUE(starts.save());
  }
  // A restart later that Monday keeps the mail already sent.
  {
    DayStarts starts(file);
    EXPECT_FALSE(start_day(*mail_t, starts, monday));
    EXPECT_EQ(row(), std::make_pair(2, 25230));
  }
  // A week later LAST_DAY still says Monday, but the row was started on another date.
  DayStarts starts(file);
  EXPECT_TRUE(start_day(*mail_t, starts, monday + 7));
  EXPECT_EQ(row(), std::make_pair(2, 0));
  EXPECT_TRUE(row_is_due(*mail_t, monday + 7, 25230));
}

TEST_F(StartDayTest, AnUnreadableOrUnwritableStartsFileOnlyFallsBackOnTheWeekday) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "junk line\n1 notadate\n";
  DayStarts starts(file);
  EXPECT_FALSE(starts.started(1).has_value());
  DayStarts nowhere(site.folder / "NO_SUCH_FOLDER" / "X" / "MAIL_T.DAY");
  nowhere.mark(1, monday);
  EXPECT_FALSE(nowhere.save());
  EXPECT_EQ(nowhere.started(1), monday);
}

}  // namespace
}  // namespace notify::occupancy
