#pragma once

#include <string>
#include <vector>

#include "base/date.h"
#include "notify/occupancy/occupancy_figures.h"

namespace notify::occupancy {

// One {placeholder, value} pair of the lists the occupancy mails fill their templates with.
struct Placeholder {
  std::string placeholder;
  std::string value;
};
using PlaceholderList = std::vector<Placeholder>;

// CALC_STAT1: the occupancy forecast of `figures`' business and class as the list the forecast
// templates use, every value already formatted: twelve pairs for each of the 31 days from `today`
// ("XFECHA01" … "XPROM31"), seventeen when the hotel controls allotments (CTRL_TIPO2 above 0), then
// seventeen pairs for each of the current month and the two after it ("XMES_PROY1" … "XALL_PPL3").
// A quotient whose divisor is 0 shows 0. Reads one class total and one run of night rows per day.
PlaceholderList CALC_STAT1(OccupancyFigures& figures, const data::Date& today);

}  // namespace notify::occupancy
