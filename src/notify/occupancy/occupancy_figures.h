#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"

namespace notify::occupancy {

// Room revenue and room-nights sold over a run of nights.
struct RoomSales {
  double revenue = 0;
  double rooms = 0;
};

// How many table rows a computation read, so a benchmark can show that orders served it.
struct RowsRead {
  std::uint64_t count = 0;
};

// CALC_RES_MONTO: revenue and rooms sold of the room class `clase` over the nights `first` … `last`
// (both included), from the night rows of DET_RES9 and their reservation rooms in DET_RES2. A night of
// departure, a cancelled room (status above 2) and another class never count; a source kind 1 or 3
// counts as revenue but not as a room sold. Nights before the hotel's current business day (F_HOTEL,
// on its business row) take the amounts recorded for the night, later ones the room's rates.
// Moves DET_RES9 and DET_RES2; reads only the night rows of those dates (an order seek, no scan).
// Requires: DET_RES9 on order DET_RES9, DET_RES2 on order DET_RES2.
RoomSales CALC_RES_MONTO(std::string_view negocio, const data::Date& first, const data::Date& last,
                         std::string_view clase, const data::WDBTable& F_HOTEL, data::WDBTable& DET_RES2,
                         data::WDBTable& DET_RES9, RowsRead* reads = nullptr);

// The class total of one day of STAT_TIP (the row with a blank room type) and the day's sales. A day
// without a class-total row reads 0 in every statistic; its sales still come from the reservations.
struct DayFigures {
  bool has_total = false;
  double TOTAL = 0, RESERVADO = 0, LIBRE = 0, DISPON = 0, BLOQUEADO = 0, P_OCUP = 0, P_LIBRE = 0, N_ADULT = 0,
         N_NINHO = 0, N_GRATIS = 0, LLEGAN = 0, SALEN = 0, ALLOT_TOT = 0, ALLOT_LIB = 0, CUTOFF_LIB = 0;
  RoomSales sale;
};

// The occupancy figures of one business and room class, day by day: the one reader of STAT_TIP class
// totals and of the reservation tables that the forecast and the income report share. Construction
// opens its own handles on F_HOTEL (positioned on the business), DET_RES2 and DET_RES9 and switches
// `STAT_TIP` to order STAT_TIP9, where it stays; the handles close with the object. A day is read once
// and kept, so the forecast's days and months that overlap cost one seek each.
// Opening a missing table throws RuntimeError; a business without its F_HOTEL row reads allotment
// control 0 and a blank business day (every night counts as open).
// Requires: `session` and `STAT_TIP` outlive the object.
class OccupancyFigures {
 public:
  OccupancyFigures(data::TableSession& session, data::WDBTable& STAT_TIP, std::string_view negocio,
                   std::string_view clase_hot);
  ~OccupancyFigures();
  OccupancyFigures(const OccupancyFigures&) = delete;
  OccupancyFigures& operator=(const OccupancyFigures&) = delete;

  const DayFigures& day(const data::Date& date);
  int CTRL_TIPO2() const { return m_ctrl_tipo2; }
  const data::Date& CIERRE_DIA() const { return m_cierre_dia; }
  std::uint64_t rows_read() const { return m_reads.count; }

 private:
  data::WDBTable& m_stat_tip;
  std::string m_negocio;  // Padded to the key width.
  std::string m_clase;    // Padded to the key width.
  std::unique_ptr<data::WDBTable> m_f_hotel, m_det_res2, m_det_res9;
  int m_ctrl_tipo2 = 0;
  data::Date m_cierre_dia;
  std::map<std::int32_t, DayFigures> m_days;
  RowsRead m_reads;
};

// Key widths of the business and class codes in every table these figures read.
inline constexpr long kNegocioWidth = 15;
inline constexpr long kClaseWidth = 4;

}  // namespace notify::occupancy
