#pragma once

#include "base/date.h"
#include "data/wtable_session.h"

namespace data {

// The demo hotel's occupancy data: room class "STD" with its description, the hotel settings, a
// class total of STAT_TIP for every day from the first of last month to four months ahead, one
// capacity row of the class that reached its limit, and two-night reservations arriving every day
// (with the amounts of the nights before `today` recorded), so that the scheduled occupancy mail, its
// spreadsheet and a capacity alert have something to show. Rows go through `session`.
void append_demo_occupancy(TableSession& session, const Date& today);

}  // namespace data
