#pragma once

#include <string_view>

#include "data/wdbtable.h"
#include "notify/occupancy/calc_stat1.h"

namespace notify::occupancy {

// The tables CALC_TOPES reads; all on their orders named after the table, STAT_TIP on any.
struct CapacityTables {
  data::WDBTable& STAT_TIP;
  data::WDBTable& F_HOTEL;
  data::WDBTable& F_HOTEL4;
  data::WDBTable& CLAS_ROM;
  data::WDBTable& TIPO_ROM;
};

// What CALC_TOPES found: whether some capacity row was newly reported, and the alert's list
// ("XFECHA1", "XTIPO1", "XD1" … "XD5" with one "<br>"-ended line per row, "XHOTEL", "XCLASE").
struct CapacityAlert {
  bool reported = false;
  PlaceholderList list;
};

// CALC_TOPES: the capacity rows of STAT_TIP whose limit situation changed and that were not yet
// reported, from the hotel's business day on, for the report's room class (`clase_hot`), per class
// or per room type as F_HOTEL4->TIPO_TOPE says. Each row with a limit gets one line and is marked
// reported under its record lock, so it is reported once; marking moves it out of the walk's range,
// so the walk goes on from the row that followed it. Rows without a limit stay unreported. A
// TIPO_TOPE other than 0 or 1 selects nothing. Leaves STAT_TIP on order STAT_TIP11.
CapacityAlert CALC_TOPES(const CapacityTables& tables, std::string_view negocio, std::string_view hotel_name,
                         std::string_view clase_hot);

}  // namespace notify::occupancy
