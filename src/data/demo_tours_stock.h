#pragma once

#include "base/date.h"
#include "data/wtable_session.h"

namespace data {

// The demo hotel's inventory and tours: articles of two product lines under their minimum (one with
// an order pending), two tour classes sold every day of last month and this month until yesterday, an
// income group of restaurant sales, and a checked-in tour group whose lunch is due, so that the
// minimum-stock spreadsheet, the tours report and a kitchen order have something to show.
void append_demo_tours_and_stock(TableSession& session, const Date& today);

}  // namespace data
