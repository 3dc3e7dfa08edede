/*
 * Builds the occupancy forecast list for the forecast templates. CALC_STAT1 walks the 31 days from
 * `today` and then the current month and the two after it, reading `figures.day(d)` for each date.
 * add_day and add_month turn those figures into formatted {placeholder, value} pairs, with
 * suffixes "01".."31" for days and "1".."3" for months. CTRL_TIPO2 decides whether the day lines
 * get the allotment pairs and which free allotment figure is counted. Quotients go through
 * safe_divide, so a zero divisor shows 0.
 */
#include "notify/occupancy/calc_stat1.h"

#include <string_view>

#include "base/date_words.h"
#include "base/number_format.h"
#include "base/text.h"

namespace notify::occupancy {

namespace {

using data::format_picture;
using data::safe_divide;

// Pictures for format_picture, shared by the day and month lines; the month lines spell out their
// percentage picture with the "%" inside it.
constexpr std::string_view kRooms = "99,999";
constexpr std::string_view kPersons = "999,999";
constexpr std::string_view kPercent = "9,999.99";
constexpr std::string_view kMoney = "999,999,999.99";
constexpr std::string_view kRate = "9,999,999.99";

// The free allotment rooms the hotel's allotment control counts: none, the free ones, or the ones
// still free after the cut-off.
double free_allotment(const DayFigures& day, int ctrl_tipo2) {
  // Any other control value (0, negative, or above 2) counts no free allotment rooms.
  if (ctrl_tipo2 == 1) return day.ALLOT_LIB;
  if (ctrl_tipo2 == 2) return day.CUTOFF_LIB;
  return 0;
}

// For example, 7 becomes "07", so the placeholders for the seventh day end in "07" (XFECHA07).
std::string two_digits(int n) { return data::PADL(std::to_string(n), 2, '0'); }

// The month may run past 12 because CALC_STAT1 passes today.month() + m - 1. For a `today` in
// November, m = 3 gives 13, which becomes January of the next year.
data::Date first_of_month(int year, int month) {
  while (month > 12) {
    month -= 12;
    ++year;
  }
  return data::Date::from_ymd(year, month, 1);
}

// Adds twelve pairs, plus five allotment pairs when ctrl_tipo2 is above 0. A value above 2 still
// adds those pairs, but with no free allotment subtracted.
void add_day(PlaceholderList& list, const std::string& nn, const data::Date& d, const DayFigures& day,
             int ctrl_tipo2) {
  const auto add = [&](std::string_view name, std::string value) {
    list.push_back({std::string(name) + nn, std::move(value)});
  };
  add("XFECHA", data::DTOC(d) + "_" + data::DIAS_EN_LETRAS(data::DOW(d)));
  add("XOCUPA", format_picture(day.RESERVADO, kRooms));
  add("XPOCUPA", format_picture(day.P_OCUP, kPercent) + "%");
  add("XLIBRE", format_picture(day.LIBRE, kRooms));
  add("XPLIBRE", format_picture(day.P_LIBRE, kPercent) + "%");
  add("XADULT", format_picture(day.N_ADULT, kPersons));
  // The day line counts paid and free children together.
  add("XNINO", format_picture(day.N_NINHO + day.N_GRATIS, kPersons));
  add("XLLEGAN", format_picture(day.LLEGAN, kPersons));
  add("XSALEN", format_picture(day.SALEN, kPersons));
  add("XVENTA", format_picture(day.sale.revenue, kMoney));
  add("XSOLD", format_picture(day.sale.rooms, kRooms));
  // The average rate is revenue per room sold; a day with no rooms sold shows 0.
  add("XPROM", format_picture(safe_divide(day.sale.revenue, day.sale.rooms), kRate));
  if (ctrl_tipo2 <= 0) return;
  const double a = free_allotment(day, ctrl_tipo2);
  add("XALLOT", format_picture(day.ALLOT_TOT, kRooms));
  add("XALLIB", format_picture(a, kRooms));
  // Occupancy counting free allotment rooms as taken. For example, RESERVADO 40, a 10 and TOTAL
  // 100 give 50.00%.
  add("XALLOCUP", format_picture(safe_divide(day.RESERVADO + a, day.TOTAL) * 100, kPercent) + "%");
  add("XALLPLI", format_picture(day.LIBRE - a, kRooms));
  add("XALLPPL", format_picture(safe_divide(day.LIBRE - a, day.TOTAL) * 100, kPercent) + "%");
}

void add_month(PlaceholderList& list, int m, const data::Date& first, OccupancyFigures& figures) {
  double r = 0, t = 0, l = 0, adults = 0, children = 0, arrivals = 0, departures = 0, allot = 0, v = 0, s = 0,
         al = 0;
  // Runs from the 1st until the month changes, so it covers 28 to 31 days. This includes dates
  // outside the 31-day window.
  for (data::Date d = first; d.month() == first.month(); d = d + 1) {
    const DayFigures& day = figures.day(d);
    r += day.RESERVADO;
    t += day.TOTAL;
    l += day.LIBRE;
    adults += day.N_ADULT;
    children += day.N_NINHO;  // Children free of charge are left out of the month lines.
    arrivals += day.LLEGAN;
    departures += day.SALEN;
    allot += day.ALLOT_TOT;
    v += day.sale.revenue;
    s += day.sale.rooms;
    al += free_allotment(day, figures.CTRL_TIPO2());
  }
  // A single-digit suffix from 1 to 3, matching "XMES_PROY1".."XALL_PPL3".
  const std::string digit = std::to_string(m);
  const auto add = [&](std::string_view name, std::string value) {
    list.push_back({std::string(name) + digit, std::move(value)});
  };
  add("XMES_PROY", data::MES_EN_LETRAS(first.month()) + " " + format_picture(first.year(), "9999"));
  add("XO_PROY", format_picture(r, kRooms));
  add("XPO_PROY", format_picture(safe_divide(r, t) * 100, "9,999.99%"));
  add("XL_PROY", format_picture(l, kRooms));
  add("XPL_PROY", format_picture(safe_divide(l, t) * 100, "9,999.99%"));
  add("XA_PROY", format_picture(adults, kRooms));
  add("XN_PROY", format_picture(children, kRooms));
  add("XLL_PROY", format_picture(arrivals, kRooms));
  add("XS_PROY", format_picture(departures, kRooms));
  add("VN_PROY", format_picture(v, kMoney));
  add("SO_PROY", format_picture(s, kRooms));
  add("PR_PROY", format_picture(safe_divide(v, s), kRate));
  add("XALLPROY", format_picture(allot, kRooms));
  add("XALLPLIB", format_picture(al, kRooms));
  add("XALLP_P", format_picture(safe_divide(r + al, t) * 100, "9,999.99%"));
  add("XALL_PL", format_picture(l - al, kRooms));
  add("XALL_PPL", format_picture(safe_divide(l - al, t) * 100, "9,999.99%"));
}

}  // namespace

PlaceholderList CALC_STAT1(OccupancyFigures& figures, const data::Date& today) {
  PlaceholderList list;
  // 31 × 17 + 3 × 17 = 578, the most pairs possible, reached when the allotment pairs are
  // included.
  list.reserve(31 * 17 + 3 * 17);
  for (int n = 1; n <= 31; ++n) {
    // n = 1 is `today` itself and n = 31 is `today` + 30.
    const data::Date d = today + (n - 1);
    add_day(list, two_digits(n), d, figures.day(d), figures.CTRL_TIPO2());
  }
  for (int m = 1; m <= 3; ++m)
    add_month(list, m, first_of_month(today.year(), today.month() + m - 1), figures);
  return list;
}

}  // namespace notify::occupancy
