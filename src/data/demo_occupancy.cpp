/*
 * Seeds a hotel's room statistics and reservations over a span from the first day of last month to
 * 125 days ahead. Reference and settings rows come first, through handles opened and closed inside
 * one block. Then three handles stay open for the day loop. Each day it writes one STAT_TIP class
 * total and two two-night reservations, each with a DET_RES2 row and two DET_RES9 night rows. The
 * figures come from the day's index `n` and its weekday, so the same `today` always gives the same
 * rows. A last STAT_TIP row puts one room type at its limit.
 */
#include "data/demo_occupancy.h"

#include <string>

#include "base/number_format.h"
#include "data/demo_site.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace data {

namespace {

constexpr int kRooms = 40;

}  // namespace

void append_demo_occupancy(TableSession& session, const Date& today) {
  const Value business(kDemoBusiness);
  const Value clase("STD");
  // Writes one new record per call: a RecordLock on a new record, the fields in list order, then a
  // commit.
  const auto append = [&](WDBTable& table, std::initializer_list<std::pair<std::string_view, Value>> fields) {
    RecordLock lock{table, LockTarget::NewRecord};
    for (const auto& [field, value] : fields) table.put(field, value);
    lock.commit();
  };
  {
    // The handles opened in this block are released at its closing brace, before the loop opens
    // its own.
    auto clas_rom = USE(session, {}, "CLAS_ROM");
    append(*clas_rom, {{"NEGOCIO", business}, {"CODIGO", clase}, {"DESCRIP", Value("Habitación Estándar")}});
    auto tipo_rom = USE(session, {}, "TIPO_ROM");
    append(*tipo_rom,
           {{"NEGOCIO", business}, {"CODIGO", Value("DBL")}, {"DESCRIP", Value("Doble Estándar")}});
    auto f_hotel = USE(session, {}, "F_HOTEL");
    append(*f_hotel, {{"NEGOCIO", business}, {"CTRL_TIPO2", Value(0)}, {"CIERRE_DIA", Value(today)}});
    auto f_hotel4 = USE(session, {}, "F_HOTEL4");
    append(*f_hotel4, {{"NEGOCIO", business}, {"TIPO_TOPE", Value(0)}});
  }
  // Subtracting the day of the month lands on the last day of the previous month, whose year and
  // month give the first of last month. From 15 March this starts on 1 February; from any day of
  // January it starts on 1 December of the year before.
  const Date last_month = today - today.day();
  const Date first = Date::from_ymd(last_month.year(), last_month.month(), 1);
  const Date last = today + 125;
  auto stat_tip = USE(session, {}, "STAT_TIP");
  auto det_res2 = USE(session, {}, "DET_RES2");
  auto det_res9 = USE(session, {}, "DET_RES9");
  int n = 0;
  // `n` counts the days from 0 and drives every derived figure, so it advances together with `d`.
  for (Date d = first; d <= last; d = d + 1, ++n) {
    // A week-shaped occupancy: busy weekends, quieter mid-week.
    const int weekday = DOW(d);
    // Weekdays 6 and 7 get 34 rooms. Other days get 18 plus (7n mod 11), so between 18 and 28; for
    // example, n = 3 gives 18 + 10 = 28. Every ninth day from n = 0 blocks 2 rooms. For n = 0 on
    // another weekday, that makes 18 reserved, 2 blocked, 20 free, 45% occupied and 50% free.
    const int reserved = (weekday == 6 || weekday == 7) ? 34 : 18 + (n * 7) % 11;
    const int blocked = n % 9 == 0 ? 2 : 0;
    const int free = kRooms - reserved - blocked;
    const double occupied = 100.0 * reserved / kRooms;
    // The guest counts use integer division: 18 reserved give 33 adults, 3 children, 1 free guest,
    // 6 arrivals and 4 departures.
    append(*stat_tip, {{"NEGOCIO", business},
                       {"XCLASE", clase},
                       {"FECHA", Value(d)},
                       {"TOTAL", Value(kRooms)},
                       {"RESERVADO", Value(reserved)},
                       {"LIBRE", Value(free)},
                       {"DISPON", Value(kRooms - blocked)},
                       {"BLOQUEADO", Value(blocked)},
                       {"P_OCUP", Value(occupied)},
                       {"P_LIBRE", Value(100.0 * free / kRooms)},
                       {"N_ADULT", Value(reserved * 2 - 3)},
                       {"N_NINHO", Value(reserved / 5)},
                       {"N_GRATIS", Value(reserved / 10)},
                       {"LLEGAN", Value(reserved / 3)},
                       {"SALEN", Value(reserved / 4)}});
    // Two rooms arrive every day for two nights; the rate follows the day.
    for (int room = 0; room < 2; ++room) {
      // n × 2 + room differs for every day and room, so no two reservations share a code. Rates
      // cycle through 85, 95, 105 and 115 as n + room grows.
      const std::string code = "D" + STR(n * 2 + room, 6, 0);
      const double rate = 85 + 10 * ((n + room) % 4);
      append(*det_res2, {{"NEGOCIO", business},
                         {"COD_RES", Value(code)},
                         {"COD_HAB", Value(STR(101 + room, 3, 0))},
                         {"CODIGO", Value("1")},
                         {"ESTADO", Value(1)},
                         {"F_FINAL", Value(d + 2)},
                         {"P_ADULT_R", Value(rate)},
                         {"P_NINHO_R", Value(room * 15)}});
      for (int night = 0; night < 2; ++night) {
        // Only nights dated before `today` carry their adult and child amounts; later nights get
        // 0.
        const bool closed = d + night < today;
        append(*det_res9, {{"NEGOCIO", business},
                           {"FECHA", Value(d + night)},
                           {"CLASE", clase},
                           {"COD_RES", Value(code)},
                           {"COD_HAB", Value(STR(101 + room, 3, 0))},
                           {"CODIGO", Value("1")},
                           {"TIP_SOURCE", Value(0)},
                           {"H_ADULT_R", Value(closed ? rate : 0)},
                           {"H_NINHO_R", Value(closed ? room * 15 : 0)}});
      }
    }
  }
  // The double rooms reach their limit in ten days' time: the first cycle sends one capacity alert.
  append(*stat_tip, {{"NEGOCIO", business},
                     {"XCLASE", clase},
                     {"TIPO_ROM", Value("DBL")},
                     {"FECHA", Value(today + 10)},
                     {"TOTAL", Value(20)},
                     {"RESERVADO", Value(20)},
                     {"DISPON", Value(20)},
                     {"LIBRE", Value(0)},
                     {"P_OCUP", Value(100)},
                     {"ALTERA_TOP", Value(1)},
                     {"NOTIF_TOPE", Value(0)},
                     {"LIM_TOPE", Value(20)}});
}

}  // namespace data
