/*
 * Gives the occupancy tests a notify_test::CatalogueSite built with the name "occupancy", with day
 * and Field brought into scope.
 */
#pragma once

#include "notify/catalogue_site.h"  // tests/notify/

namespace notify::occupancy::testing {

using notify_test::day;
using notify_test::Field;

struct OccupancySite : notify_test::CatalogueSite {
  OccupancySite() : CatalogueSite("occupancy") {}
};

}  // namespace notify::occupancy::testing
