/*
 * Computes an employee's vacation figures from dates and bands alone, with no table access.
 * vacation_balance counts months of service with GET_MESES and splits them into years and months
 * for days_earned. It turns hours taken into days by the factor. It derives the matured part by
 * subtracting the days of the months since the last anniversary, taken from the RecentDays
 * callback or from the bands.
 */
#include "notify/approvals/vacation_balance.h"

#include <algorithm>

namespace notify::approvals {

namespace {

constexpr int kLastMonth = 800;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// D_MES of the band that month `month` of service falls in; none before the first band.
const VacationBand* band_of_month(const std::vector<VacationBand>& bands, int month) {
  // The loop has no early exit, so the last matching band wins. With bands at months 1 and 13,
  // month 12 falls in band 0 and month 13 in band 1. A month before the first band, or past 800,
  // gives nullptr.
  const VacationBand* found = nullptr;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const int last = i + 1 < bands.size() ? bands[i + 1].mes - 1 : kLastMonth;
    if (month >= bands[i].mes && month <= last) found = &bands[i];
  }
  return found;
}

}  // namespace

int GET_MESES(const data::Date& from, const data::Date& to) {
  // From 15 January to 10 March gives 2, less one because 15 > 10, so 1. From 31 January to 29
  // February stays 1 as an end-of-February case.
  int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
  const int d1 = from.day();
  const int d2 = to.day();
  if (d1 > d2) {
    const bool end_of_february = to.month() == 2 && (d2 == 28 || d2 == 29) && (d1 == 30 || d1 == 31);
    const bool thirty_one_to_thirty = d1 == 31 && d2 == 30;
    if (!end_of_february && !thirty_one_to_thirty) --months;
  }
  return months;
}

double days_earned(const std::vector<VacationBand>& bands, int years, int months, int* last_band) {
  if (last_band) *last_band = -1;
  if (bands.empty()) return 0;
  double earned = 0;
  if (bands.size() == 1) {
    earned = years * bands[0].d_anho + months * bands[0].d_mes;
    if (last_band && (years > 0 || months > 0)) *last_band = 0;
    return earned;
  }
  // Each pass uses the band at index pass, and the last band serves the later passes. With years
  // 2, months 6 and bands A (10, 0.5) and B (15, 1), pass 0 adds 10, pass 1 adds 15 and pass 2
  // adds 6 × 1, for 31 in all. With a single year, pass 0 adds A's year and the months at A's
  // rate.
  for (std::size_t pass = 0; years > 0 || months > 0; ++pass) {
    const std::size_t index = std::min(pass, bands.size() - 1);
    const VacationBand& band = bands[index];
    if (last_band) *last_band = static_cast<int>(index);
    if (pass == 0) {
      if (years > 0) {
        earned += band.d_anho;
        --years;
      }
      if (years == 0) {
        earned += months * band.d_mes;
        months = 0;
      }
    } else {
      if (years == 0) {
        earned += months * band.d_mes;
        months = 0;
      }
      if (years > 0) {
        earned += band.d_anho;
        --years;
      }
    }
  }
  return earned;
}

double recent_month_days(const std::vector<VacationBand>& bands, int from_month, int count) {
  double days = 0;
  for (int month = from_month, n = 0; n < count && month >= 1; --month, ++n) {
    const VacationBand* band = band_of_month(bands, month);
    if (!band) break;
    days += band->d_mes;
  }
  return days;
}

data::Date anniversary(const data::Date& start, int year) {
  if (start.month() == 2 && start.day() == 29 && !leap(year)) return data::Date::from_ymd(year, 2, 28);
  return data::Date::from_ymd(year, start.month(), start.day());
}

VacationBalance vacation_balance(const std::vector<VacationBand>& bands, const data::Date& start,
                                 const data::Date& cutoff, double hours_taken, double factor,
                                 const RecentDays& recent_days) {
  const RecentDays recent = recent_days ? recent_days : [&bands](int from, int count) {
    return recent_month_days(bands, from, count);
  };
  VacationBalance result;
  const int service = GET_MESES(start, cutoff);
  int last_band = -1;
  result.earned = days_earned(bands, service / 12, service % 12, &last_band);
  // When nothing was earned and no band was used, every figure stays 0, the days taken included.
  if (result.earned == 0 && last_band < 0) return result;
  // For example, 80 hours at 8 hours a day are 10 days.
  result.taken = factor == 0 ? 0 : hours_taken / factor;
  result.balance = result.earned - result.taken;
  // When the last band used starts at month 0, the matured part stays 0.
  if (last_band < 0 || bands[static_cast<std::size_t>(last_band)].mes == 0) return result;
  const data::Date previous = std::max(anniversary(start, cutoff.year() - 1), start);
  const int m = GET_MESES(previous, cutoff);
  // Start 10 March 2019, cutoff 20 June 2024: service is 63 and m is 15, so the days of the 3
  // months since 10 March 2024 are subtracted. With fewer than 12 months since the previous
  // anniversary, the days of those m months are subtracted, never going below 0.
  if (m > 12) {
    const int m2 = GET_MESES(anniversary(start, cutoff.year()), cutoff);
    result.matured = result.balance - recent(service, m2);
  } else if (m == 12) {
    result.matured = result.balance;
  } else {
    const double days = recent(service, m);
    result.matured = result.balance <= days ? 0 : result.balance - days;
  }
  return result;
}

}  // namespace notify::approvals
