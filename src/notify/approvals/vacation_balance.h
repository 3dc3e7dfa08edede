#pragma once

#include <functional>
#include <vector>

#include "base/date.h"

namespace notify::approvals {

// The arithmetic of an employee's vacation balance (CALC_VACACIONES), apart from the payroll tables
// that feed it.

// Whole months from `from` to `to`: year difference × 12 + month difference, less one when the day
// of `from` is past the day of `to`, except at the end of February (28 or 29 against a 30 or 31) and
// for a 31 against a 30.
int GET_MESES(const data::Date& from, const data::Date& to);

// One band of a vacation scheme (a DET_VAC row): from month `mes` of service on, `d_anho` days per
// full year and `d_mes` per month.
struct VacationBand {
  int mes = 0;
  double d_anho = 0;
  double d_mes = 0;
};

// Days earned in `years` full years and `months` further months, walking the bands in order (the
// last band serving every pass beyond them). `last_band` receives the index of the last band used,
// -1 when none was.
double days_earned(const std::vector<VacationBand>& bands, int years, int months, int* last_band = nullptr);

// The days per month of the month table (one row per month of service, from the first band's MES up
// to month 800, each with the D_MES of its band) summed over months `from_month`, `from_month` − 1, …,
// `count` rows at most (fewer when the table's first month is reached).
double recent_month_days(const std::vector<VacationBand>& bands, int from_month, int count);

// The anniversary of `start` in `year` (29 February becomes the last day of February in a year that
// has none).
data::Date anniversary(const data::Date& start, int year);

// The balance, and the part of it earned in completed years of service.
struct VacationBalance {
  double earned = 0;
  double taken = 0;
  double balance = 0;
  double matured = 0;
};

// The days earned in the `count` months of service up to month `from_month`, counted downward (the
// lookup in the month table); see recent_month_days.
using RecentDays = std::function<double(int from_month, int count)>;

// The balance at `cutoff` of an employee who started on `start`, under `bands`, with `hours_taken`
// of paid vacation at `factor` hours a day (a factor of 0 counts no day taken). All 0 when nothing
// was earned. The days of recent months come from `recent`, or from the bands when it is empty.
VacationBalance vacation_balance(const std::vector<VacationBand>& bands, const data::Date& start,
                                 const data::Date& cutoff, double hours_taken, double factor,
                                 const RecentDays& recent = {});

}  // namespace notify::approvals
