/*
 * Reads the occupancy figures of one business and room class. CALC_RES_MONTO walks DET_RES9 night
 * rows from a key seek. For each night it looks up the reservation room in DET_RES2 to decide
 * whether the night counts and which amounts it adds. OccupancyFigures::day joins those sales with
 * the day's class-total STAT_TIP row and caches the result by Julian day. The constructor opens
 * the handles the walk needs, and the destructor closes them.
 */
#include "notify/occupancy/occupancy_figures.h"

#include "base/text.h"
#include "data/use_table.h"

namespace notify::occupancy {

namespace {

double number(const data::WDBTable& table, std::string_view field) { return table.get(field).number(); }

bool belongs_to(const data::WDBTable& table, std::string_view field, std::string_view code) {
  return data::ALLTRIM(table.get(field).text()) == data::ALLTRIM(code);
}

}  // namespace

RoomSales CALC_RES_MONTO(std::string_view negocio, const data::Date& first, const data::Date& last,
                         std::string_view clase, const data::WDBTable& F_HOTEL, data::WDBTable& DET_RES2,
                         data::WDBTable& DET_RES9, RowsRead* reads) {
  RoomSales sales;
  // F_HOTEL is not sought here; the caller must leave it on the business row.
  const data::Date cierre = F_HOTEL.Eof() ? data::Date{} : F_HOTEL.get("CIERRE_DIA").date();
  const std::string business = data::PADR(data::ALLTRIM(negocio), kNegocioWidth);
  // The walk starts from the key of the business and `first`; the checks in the loop, not the
  // seek's answer, decide where it ends.
  DET_RES9.Seek(data::Value(business + data::DTOS(first)), true);
  for (; !DET_RES9.Eof(); DET_RES9.Skip()) {
    if (reads) ++reads->count;
    // Under order DET_RES9 rows run by business and then by date, so another business or a date
    // outside the range ends the range; a `continue` would scan to the end.
    if (!belongs_to(DET_RES9, "NEGOCIO", negocio)) break;
    const data::Date night = DET_RES9.get("FECHA").date();
    if (night < first || night > last) break;
    // Other classes' rows share the same dates, so they are skipped and the walk goes on.
    if (!belongs_to(DET_RES9, "CLASE", clase)) continue;
    // The DET_RES2 key is the padded business code, the reservation code padded to 15, the room
    // padded to 6 and the code padded to 4.
    const std::string room = business + data::PADR(DET_RES9.get("COD_RES").text(), 15) +
                             data::PADR(DET_RES9.get("COD_HAB").text(), 6) +
                             data::PADR(DET_RES9.get("CODIGO").text(), 4);
    // A night row whose reservation room is gone counts nothing: there is no status to trust.
    if (!DET_RES2.Seek(data::Value(room))) continue;
    if (reads) ++reads->count;
    if (number(DET_RES2, "ESTADO") > 2) continue;
    if (night == DET_RES2.get("F_FINAL").date()) continue;
    // With a business day of the 10th, night 12 adds the room's P_* rates from DET_RES2, and night
    // 8 adds the H_* amounts recorded on the DET_RES9 night row.
    if (night >= cierre) {
      sales.revenue += number(DET_RES2, "P_ADULT_E") + number(DET_RES2, "P_ADULT_R") +
                       number(DET_RES2, "P_NINHO_E") + number(DET_RES2, "P_NINHO_R");
    } else {
      sales.revenue += number(DET_RES9, "H_ADULT_R") + number(DET_RES9, "H_ADULT_E") +
                       number(DET_RES9, "H_NINHO_R") + number(DET_RES9, "H_NINHO_E");
    }
    const double source = number(DET_RES9, "TIP_SOURCE");
    // Source kinds 1 and 3 have already added revenue above but add no room.
    if (source != 1 && source != 3) sales.rooms += 1;
  }
  return sales;
}

OccupancyFigures::OccupancyFigures(data::TableSession& session, data::WDBTable& STAT_TIP,
                                   std::string_view negocio, std::string_view clase_hot)
    : m_stat_tip(STAT_TIP),
      m_negocio(data::PADR(data::ALLTRIM(negocio), kNegocioWidth)),
      m_clase(data::PADR(data::ALLTRIM(clase_hot), kClaseWidth)) {
  m_det_res2 = data::USE(session, {}, "DET_RES2", "DET_RES2");
  m_det_res9 = data::USE(session, {}, "DET_RES9", "DET_RES9");
  m_f_hotel = data::USE(session, {}, "F_HOTEL", "F_HOTEL");
  // Without the business row, allotment control stays 0 and the business day stays blank.
  if (m_f_hotel->Seek(data::Value(m_negocio))) {
    m_ctrl_tipo2 = static_cast<int>(number(*m_f_hotel, "CTRL_TIPO2"));
    m_cierre_dia = m_f_hotel->get("CIERRE_DIA").date();
  }
  // The seek in day() depends on this order, and STAT_TIP is left on it.
  m_stat_tip.set_order("STAT_TIP9");
}

OccupancyFigures::~OccupancyFigures() {
  data::KILLTABLA(m_f_hotel.get());
  data::KILLTABLA(m_det_res9.get());
  data::KILLTABLA(m_det_res2.get());
}

const DayFigures& OccupancyFigures::day(const data::Date& date) {
  // Entries of std::map do not move, so the references returned stay valid while the object lives.
  const auto known = m_days.find(date.julian());
  if (known != m_days.end()) return known->second;
  DayFigures figures;
  figures.sale =
      CALC_RES_MONTO(m_negocio, date, date, m_clase, *m_f_hotel, *m_det_res2, *m_det_res9, &m_reads);
  // The key is the business code, the class and a blank room type (the class-total row), then the
  // date as YYYYMMDD.
  if (m_stat_tip.Seek(data::Value(m_negocio + m_clase + std::string(kClaseWidth, ' ') + data::DTOS(date)))) {
    ++m_reads.count;
    const data::WDBTable& row = m_stat_tip;
    figures.has_total = true;
    figures.TOTAL = number(row, "TOTAL");
    figures.RESERVADO = number(row, "RESERVADO");
    figures.LIBRE = number(row, "LIBRE");
    figures.DISPON = number(row, "DISPON");
    figures.BLOQUEADO = number(row, "BLOQUEADO");
    figures.P_OCUP = number(row, "P_OCUP");
    figures.P_LIBRE = number(row, "P_LIBRE");
    figures.N_ADULT = number(row, "N_ADULT");
    figures.N_NINHO = number(row, "N_NINHO");
    figures.N_GRATIS = number(row, "N_GRATIS");
    figures.LLEGAN = number(row, "LLEGAN");
    figures.SALEN = number(row, "SALEN");
    figures.ALLOT_TOT = number(row, "ALLOT_TOT");
    figures.ALLOT_LIB = number(row, "ALLOT_LIB");
    figures.CUTOFF_LIB = number(row, "CUTOFF_LIB");
  }
  return m_days.emplace(date.julian(), figures).first->second;
}

}  // namespace notify::occupancy
