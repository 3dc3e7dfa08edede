// The arithmetic of the vacation balance: months of service, days earned band by band, days taken,
// and the matured part.
#include "notify/approvals/vacation_balance.h"

#include <gtest/gtest.h>

namespace notify::approvals {
namespace {

data::Date ymd(int y, int m, int d) { return data::Date::from_ymd(y, m, d); }

TEST(VacationBalance, WholeMonthsOfService) {
  struct Case {
    data::Date from, to;
    int months;
  };
  const Case cases[] = {
      {ymd(2026, 1, 31), ymd(2026, 2, 28), 1},  {ymd(2024, 1, 30), ymd(2024, 2, 29), 1},
      {ymd(2025, 3, 15), ymd(2026, 3, 14), 11}, {ymd(2025, 3, 15), ymd(2026, 3, 15), 12},
      {ymd(2026, 3, 31), ymd(2026, 4, 30), 1},  {ymd(2026, 1, 30), ymd(2026, 2, 27), 0},
      {ymd(2026, 5, 20), ymd(2026, 5, 19), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GET_MESES(c.from, c.to), c.months) << c.from.julian() << " " << c.to.julian();
}

TEST(VacationBalance, DaysEarnedBandByBand) {
  const std::vector<VacationBand> one{{1, 12, 1}};
  const std::vector<VacationBand> three{{1, 10, 0.5}, {13, 12, 1}, {25, 14, 1.5}};
  struct Case {
    const char* name;
    const std::vector<VacationBand>* bands;
    int years, months;
    double earned;
  };
  const Case cases[] = {
      {"one band, three years four months", &one, 3, 4, 40},
      {"three bands, five full years", &three, 5, 0, 10 + 12 + 14 + 14 + 14},
      {"three bands, two years five months", &three, 2, 5, 10 + 12 + 5 * 1.5},
      {"three bands, one year five months", &three, 1, 5, 10 + 5 * 0.5},
      {"three bands, five months", &three, 0, 5, 2.5},
      {"no bands", nullptr, 3, 0, 0},
  };
  const std::vector<VacationBand> none;
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(days_earned(c.bands ? *c.bands : none, c.years, c.months), c.earned) << c.name;
}

TEST(VacationBalance, TakenAndMatured) {
  const std::vector<VacationBand> one{{1, 12, 1}};
  // Start 10 March 2024; cut-off 10 March 2026: exactly twelve months after the last anniversary.
  const VacationBalance full = vacation_balance(one, ymd(2024, 3, 10), ymd(2026, 3, 10), 16, 8);
  EXPECT_DOUBLE_EQ(full.earned, 24);
  EXPECT_DOUBLE_EQ(full.taken, 2);
  EXPECT_DOUBLE_EQ(full.balance, 22);
  EXPECT_DOUBLE_EQ(full.matured, 22);
  // Five months past the anniversary: those five months' days have not matured yet.
  const VacationBalance part = vacation_balance(one, ymd(2024, 3, 10), ymd(2026, 8, 10), 16, 8);
  EXPECT_DOUBLE_EQ(part.balance, 12 * 2 + 5 - 2);
  EXPECT_DOUBLE_EQ(part.matured, part.balance - 5);
  // A factor of 0 counts no day taken; less than a month of service earns nothing.
  EXPECT_DOUBLE_EQ(vacation_balance(one, ymd(2024, 3, 10), ymd(2026, 3, 10), 16, 0).taken, 0);
  const VacationBalance none = vacation_balance(one, ymd(2026, 3, 10), ymd(2026, 3, 20), 0, 8);
  EXPECT_DOUBLE_EQ(none.earned, 0);
  EXPECT_DOUBLE_EQ(none.balance, 0);
  EXPECT_EQ(anniversary(ymd(2024, 2, 29), 2025), ymd(2025, 2, 28));
}

}  // namespace
}  // namespace notify::approvals
