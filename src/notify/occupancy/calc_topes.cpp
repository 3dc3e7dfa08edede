/*
 * Gathers the STAT_TIP rows of a business and class that hit their capacity limit and were not yet
 * notified. It lays their figures out as `<br>`-separated columns for the alert template and marks
 * each reported row NOTIF_TOPE = 1, so a later call does not report it again. The closing date
 * comes from F_HOTEL, the limit type from F_HOTEL4 and the class name from CLAS_ROM. STAT_TIP is
 * left on order STAT_TIP11 at wherever the walk stopped.
 */
#include "notify/occupancy/calc_topes.h"

#include <optional>
#include <string>

#include "base/number_format.h"
#include "base/text.h"
#include "data/record_lock.h"

namespace notify::occupancy {

namespace {

// Both sides are trimmed, so a padded field value matches the code however either is padded.
bool same_code(const data::WDBTable& table, std::string_view field, std::string_view code) {
  return data::ALLTRIM(table.get(field).text()) == data::ALLTRIM(code);
}

// Answers an empty string when the key is not in the table.
std::string description(data::WDBTable& table, const std::string& key) {
  if (!table.Seek(data::Value(key))) return "";
  return table.get("DESCRIP").text();
}

}  // namespace

CapacityAlert CALC_TOPES(const CapacityTables& tables, std::string_view negocio, std::string_view hotel_name,
                         std::string_view clase_hot) {
  // Padded to the key widths, so the concatenated seek keys line up with the index fields.
  const std::string business = data::PADR(data::ALLTRIM(negocio), kNegocioWidth);
  const std::string clase = data::PADR(data::ALLTRIM(clase_hot), kClaseWidth);
  data::Date cierre;
  if (tables.F_HOTEL.Seek(data::Value(business))) cierre = tables.F_HOTEL.get("CIERRE_DIA").date();
  const int tipo_tope = tables.F_HOTEL4.Seek(data::Value(business))
                            ? static_cast<int>(tables.F_HOTEL4.get("TIPO_TOPE").number())
                            : 0;
  const std::string class_name = description(tables.CLAS_ROM, business + clase);

  CapacityAlert alert;
  std::string dates, names, d1, d2, d3, d4, d5;
  std::optional<std::string> selected_clase;
  // A limit type other than 0 or 1 selects no class, so no row is read and the columns come back
  // empty.
  if (tipo_tope == 0) selected_clase = std::string(kClaseWidth, ' ');
  if (tipo_tope == 1) selected_clase = clase;
  data::WDBTable& stat = tables.STAT_TIP;
  stat.set_order("STAT_TIP11");
  if (selected_clase) {
    // After seeking to the first candidate, the loop re-checks each part of the key itself. It
    // stops at the first row that falls outside the range.
    stat.Seek(data::Value(business + "1" + "0" + *selected_clase + clase + data::DTOS(cierre)), true);
    while (!stat.Eof() && same_code(stat, "NEGOCIO", business) && stat.get("ALTERA_TOP").number() == 1 &&
           stat.get("NOTIF_TOPE").number() == 0 && stat.get("FECHA").date() >= cierre &&
           same_code(stat, "CLASE", *selected_clase) && same_code(stat, "XCLASE", clase)) {
      // Rows without a limit are passed over and stay unmarked.
      if (stat.get("LIM_TOPE").number() == 0) {
        stat.Skip();
        continue;
      }
      dates += data::DTOC(stat.get("FECHA").date()) + "<br>";
      const std::string name =
          tipo_tope == 0
              ? class_name
              : description(tables.TIPO_ROM, business + data::PADR(stat.get("TIPO_ROM").text(), kClaseWidth));
      // Names are cut to 35 characters so each column entry stays one line.
      names += data::RTRIM(data::LEFT(name, 35)) + "<br>";
      d1 += data::format_picture(stat.get("P_OCUP").number(), "9999.99") + "<br>";
      d2 += data::format_picture(stat.get("RESERVADO").number(), "9999") + "<br>";
      d3 += data::format_picture(stat.get("DISPON").number(), "9999") + "<br>";
      d4 += data::format_picture(stat.get("BLOQUEADO").number(), "9999") + "<br>";
      d5 += data::format_picture(stat.get("LIBRE").number(), "9999") + "<br>";
      alert.reported = true;
      // Marking the row moves it out of this range of the order: note where the walk goes on first.
      const std::uint32_t row = stat.RecNo();
      stat.Skip();
      const bool at_end = stat.Eof();
      const std::uint32_t next = at_end ? 0 : stat.RecNo();
      stat.GoTo(row);
      {
        // Each row is marked under its own lock and committed before the walk moves on.
        data::RecordLock lock{stat};
        stat.put("NOTIF_TOPE", data::Value(1));
        lock.commit();
      }
      if (at_end) break;
      stat.GoTo(next);
    }
  }
  // When no row qualified, `reported` stays false but the list still carries every placeholder,
  // with empty columns.
  alert.list = {{"XFECHA1", dates},
                {"XTIPO1", names},
                {"XD1", d1},
                {"XD2", d2},
                {"XD3", d3},
                {"XD4", d4},
                {"XD5", d5},
                {"XHOTEL", data::ALLTRIM(hotel_name)},
                {"XCLASE", data::ALLTRIM(class_name)}};
  return alert;
}

}  // namespace notify::occupancy
