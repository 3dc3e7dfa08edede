/*
 * Gathers the payroll data behind an employee's vacation balance and stores the result.
 * CALC_VACACIONES finds the employee, chooses the scheme, reads its bands and fills the month
 * table. It then sums the paid vacation hours up to the cutoff and hands everything to
 * vacation_balance. That call reads its recent-month days through CONVERTIR_MESES_A_DIAS over the
 * month table. The figures are appended to TMP_VACA and returned as read back from it.
 */
#include "notify/approvals/vacation_tables.h"

#include <functional>
#include <vector>

#include "base/number_format.h"
#include "base/text.h"
#include "data/record_lock.h"
#include "notify/approvals/kind_support.h"

namespace notify::approvals {

namespace {

constexpr long kEmployeeWidth = 15;
constexpr long kCodeWidth = 4;
constexpr int kLastMonth = 800;
constexpr double kMonthLimit = 9999999.99;

// Trims and pads a code, so "A" at width 4 gives "A   ".
std::string code_key(std::string_view code, long width) { return data::PADR(data::ALLTRIM(code), width); }

std::vector<VacationBand> read_bands(data::WDBTable& det_vac, const std::string& negocio,
                                     const std::string& scheme) {
  std::vector<VacationBand> bands;
  const std::string key = negocio + code_key(scheme, kCodeWidth);
  // Collects every row whose NEGOCIO + CODIGO equals the key, in table order. The band functions
  // take that order as ascending by MES.
  det_vac.Seek(data::Value(key), true);
  for (; !det_vac.Eof() && det_vac.get("NEGOCIO").text() + det_vac.get("CODIGO").text() == key;
       det_vac.Skip())
    bands.push_back({static_cast<int>(det_vac.get("MES").number()), det_vac.get("D_ANHO").number(),
                     det_vac.get("D_MES").number()});
  return bands;
}

// One row per month of service of the scheme, from its first band's month to month 800, each with
// the figures of the band it falls in.
void fill_month_table(data::WDBTable& months, const std::string& scheme,
                      const std::vector<VacationBand>& bands) {
  // Bands at months 1 and 13 give rows 1–12 with band 0's figures and rows 13–800 with band 1's.
  // MES keeps the band's first month and CONTA_MES the month itself. No bands means no rows.
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const int last = i + 1 < bands.size() ? bands[i + 1].mes - 1 : kLastMonth;
    for (int month = bands[i].mes; month <= last; ++month) {
      data::RecordLock lock{months, data::LockTarget::NewRecord};
      months.put("CODIGO", data::Value(scheme));
      months.put("MES", data::Value(bands[i].mes));
      months.put("D_MES", data::Value(bands[i].d_mes));
      months.put("D_ANHO", data::Value(bands[i].d_anho));
      months.put("CONTA_MES", data::Value(month));
      months.put("LIMITE", data::Value(kMonthLimit));
      lock.commit();
    }
  }
}

// Positions `table` on the row in force at `date` among those whose key begins with `prefix` (the
// key being `prefix` + DTOS(date)): the row of that date, else the last one before it. False when
// the prefix has no row at or before the date. `belongs` says whether the current row has the prefix.
bool seek_in_force(data::WDBTable& table, const std::string& prefix, const data::Date& date,
                   const std::function<bool()>& belongs) {
  // Take rows dated 1 January and 1 March and a date of 15 February. The seek stops on 1 March,
  // the step back lands on 1 January, and belongs then checks that row. Past the last key, the
  // bottom row is tried instead.
  table.Seek(data::Value(prefix + data::DTOS(date)), true);
  if (table.Found()) return true;
  if (table.Eof()) {
    table.GoBottom();
  } else {
    table.Skip(-1);
  }
  if (table.Eof() || table.Bof()) return false;
  return belongs();
}

}  // namespace

int VERIFICA(data::WDBTable& det_vac, const std::string& negocio, std::string_view scheme) {
  // A blank scheme counts 0 without reading DET_VAC.
  if (data::ALLTRIM(scheme).empty()) return 0;
  return static_cast<int>(read_bands(det_vac, negocio, std::string(scheme)).size());
}

double CONVERTIR_MESES_A_DIAS(data::WDBTable& months, std::string_view scheme, int from_month, int count) {
  const std::string code = code_key(scheme, kCodeWidth);
  // The row of from_month must exist, and the walk then goes backwards. From 15 with count 3 it
  // adds the D_MES of months 15, 14 and 13. It stops early at another scheme, at a CONTA_MES below
  // 1 or at the start of the table.
  if (count <= 0 || !months.Seek(data::Value(code + data::STR(from_month, 4)))) return 0;
  double days = 0;
  for (int n = 0; n < count; ++n) {
    if (months.Eof() || months.get("CODIGO").text() != code || months.get("CONTA_MES").number() < 1) break;
    days += months.get("D_MES").number();
    months.Skip(-1);
    if (months.Bof()) break;
  }
  return days;
}

VacationBalance CALC_VACACIONES(data::TableSession& session, std::string_view negocio_code,
                                const data::Date& cutoff, std::string_view employee) {
  const std::string negocio = code_key(negocio_code, kNegocioWidth);
  const std::string emp = code_key(employee, kEmployeeWidth);
  OpenTables tables(session);
  data::WDBTable& enc_pers = tables.use("ENC_PERS", "ENC_PERS2");
  // A blank or unknown employee, or a blank start or cutoff date, returns all zeros and writes no
  // row.
  if (data::ALLTRIM(employee).empty() || !enc_pers.Seek(data::Value(negocio + emp))) return {};
  const data::Date start = enc_pers.get("F_INICIO").date();
  if (start.is_blank() || cutoff.is_blank()) return {};

  data::WDBTable& det_vac = tables.use("DET_VAC", "DET_VAC");
  data::WDBTable& enc_vac = tables.use("ENC_VAC", "ENC_VAC1");
  data::WDBTable& tiempo_e = tables.use("TIEMPO_E", "TIEMPO_E");
  data::WDBTable& lines = tables.use("H_D_PERS", "H_D_PERS3");
  data::WDBTable& headers = tables.use("H_E_PERS", "H_E_PERS8");
  data::WDBTable& columns = tables.use("H_E_TIP", "H_E_TIP");
  data::WDBTable& enc_dept = tables.use("ENC_DEPT", "ENC_DEPT");
  data::WDBTable& months = tables.use("TMP_VA2.dbf", "TMP_VA2");
  data::WDBTable& result = tables.use("TMP_VACA.dbf", "TMP_VACA");

  // The employee's own scheme when it has bands, else the business's default one.
  std::string scheme = enc_pers.get("TIPO_VAC").text();
  // When TIPO_VAC has no bands, the scheme of the ENC_VAC row sought as negocio + "1" is used.
  // When that row is missing too, the scheme stays blank, no bands are read and every figure is 0.
  if (VERIFICA(det_vac, negocio, scheme) == 0) {
    scheme.clear();
    if (enc_vac.Seek(data::Value(negocio + "1"))) scheme = enc_vac.get("CODIGO").text();
  }
  scheme = code_key(scheme, kCodeWidth);
  const std::vector<VacationBand> bands =
      data::ALLTRIM(scheme).empty() ? std::vector<VacationBand>{} : read_bands(det_vac, negocio, scheme);
  fill_month_table(months, scheme, bands);

  // An unknown time code gives factor 0, which vacation_balance counts as no day taken.
  const double factor =
      tiempo_e.Seek(data::Value(negocio + code_key(enc_pers.get("COD_TIEMPO").text(), kCodeWidth)))
          ? tiempo_e.get("FACTOR").number()
          : 0;

  double hours = 0;
  const std::string line_prefix = negocio + emp + "1";
  // Starts at the start date and stops at the first line of another employee, one whose VACACION
  // is not "1", or one dated after the cutoff.
  lines.Seek(data::Value(line_prefix + data::DTOS(start)), true);
  for (; !lines.Eof() && lines.get("NEGOCIO").text() == negocio && lines.get("COD_EMP").text() == emp &&
         lines.get("VACACION").text() == "1" && lines.get("FECHA").date() <= cutoff;
       lines.Skip()) {
    const data::Date on = lines.get("FECHA").date();
    // Each line needs the header in force on its date, which supplies the department. A line with
    // no such header is skipped.
    if (!seek_in_force(headers, negocio + emp, on, [&] {
          return headers.get("NEGOCIO").text() == negocio && headers.get("COD_EMP").text() == emp;
        }))
      continue;
    const std::string depto = headers.get("DEPTO").text();
    const std::string column = code_key(lines.get("COD_COLUMN").text(), kCodeWidth);
    // The column's definition for that department, in force on the same date, decides the line.
    // Only columns with VAC_PAGADA 1 add their VALOR_1 hours.
    if (!seek_in_force(columns, negocio + depto + column, on, [&] {
          return columns.get("NEGOCIO").text() == negocio && columns.get("DEPTO").text() == depto &&
                 columns.get("COD_COLUMN").text() == column;
        }))
      continue;
    if (columns.get("VAC_PAGADA").number() == 1) hours += lines.get("VALOR_1").number();
  }

  // The recent-month days are read from the month table filled above, under the same padded scheme
  // code.
  const VacationBalance figures = vacation_balance(
      bands, start, cutoff, hours, factor,
      [&](int from_month, int count) { return CONVERTIR_MESES_A_DIAS(months, scheme, from_month, count); });

  const std::string depto = enc_pers.get("DEPTO").text();
  {
    // The figures are stored rounded to 2 decimals. The department name is blank when ENC_DEPT has
    // no row for it.
    data::RecordLock lock{result, data::LockTarget::NewRecord};
    result.put("COD_VAC", data::Value(scheme));
    result.put("COD_EMPLE", data::Value(emp));
    result.put("NOMB_EMPLE", enc_pers.get("NOMBRE"));
    result.put("F_INICIO", data::Value(start));
    result.put("F_CORTE", data::Value(cutoff));
    result.put("DIA_VAC", data::Value(data::xbase_round(figures.earned, 2)));
    result.put("DIAS_DISF", data::Value(data::xbase_round(figures.taken, 2)));
    result.put("DIAS_ACUMU", data::Value(data::xbase_round(figures.balance, 2)));
    result.put("COD_DEPAR", data::Value(depto));
    result.put("NOMB_DEPAR",
               enc_dept.Seek(data::Value(negocio + depto)) ? enc_dept.get("DESCRIP") : data::Value(""));
    result.put("DIAS_MADU", data::Value(data::xbase_round(figures.matured, 2)));
    lock.commit();
  }
  // The returned values are read back by employee code, so they carry the rounding. If no row is
  // found, the result is all zeros.
  if (!result.Seek(data::Value(emp))) return {};
  return VacationBalance{result.get("DIA_VAC").number(), result.get("DIAS_DISF").number(),
                         result.get("DIAS_ACUMU").number(), result.get("DIAS_MADU").number()};
}

}  // namespace notify::approvals
