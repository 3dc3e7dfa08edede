/*
 * Builds the eight-column occupancy-and-income workbook through XLS_GENERATOR: headings on row 1,
 * one row per day from row 2, then the totals row. write_figures computes each row's ratios from
 * that row's own figures. XLSCLOSE saves the workbook, and its warnings are passed on even when
 * saving failed.
 */
#include "reports/income_report.h"

#include "base/date_words.h"
#include "base/number_format.h"

namespace reports {

namespace {

constexpr const char* kHeadings[] = {
    "Fecha",
    "Día",
    "Habitaciones disponibles",
    "Habitaciones vendidas",
    "% Ocupación",
    "Ingreso habitaciones",
    "Tarifa promedio",
    "Ingreso por habitación disponible",
};
// Column widths, one per heading by index; both arrays must keep eight entries, as the column loop
// runs from 1 to 8.
constexpr double kWidths[] = {12, 11, 14, 14, 12, 18, 14, 18};

// Fills columns 3 to 8; e.g. 40 available, 30 sold and 3000 revenue give 75 %, a rate of 100 and
// 75 per available room.
void write_figures(XLS_GENERATOR& xls, int row, double available, double sold, double revenue) {
  xls.XLSWRITE(row, 3, data::Value(available));
  xls.XLSWRITE(row, 4, data::Value(sold));
  xls.XLSWRITE(row, 5, data::Value(data::safe_divide(sold, available) * 100));
  xls.XLSWRITE(row, 6, data::Value(revenue));
  xls.XLSWRITE(row, 7, data::Value(data::safe_divide(revenue, sold)));
  xls.XLSWRITE(row, 8, data::Value(data::safe_divide(revenue, available)));
}

}  // namespace

data::Result<std::string> write_income_report(const std::filesystem::path& folder,
                                              const IncomeReportTitle& title,
                                              const std::vector<IncomeDay>& days, const XlsStamp& stamp,
                                              std::vector<std::string>* warnings) {
  // Days fill rows 2 to size + 1, so three days put the totals on row 5, just below them.
  const int totals_row = static_cast<int>(days.size()) + 2;
  XlsCaller caller;
  caller.XLS_TCUADRO = {1, totals_row};  // The headings and the totals stand out.
  std::unique_ptr<XLS_GENERATOR> xls = XLS_GENERATOR::NEW(&caller, folder, kIncomeReportName, "OCUPACION");
  for (int col = 1; col <= 8; ++col) {
    xls->XLSWRITE(1, col, data::Value(kHeadings[col - 1]));
    xls->XLSCOLSIZE(col, kWidths[col - 1]);
  }
  double available = 0, sold = 0, revenue = 0;
  int row = 2;
  for (const IncomeDay& day : days) {
    xls->XLSWRITE(row, 1, data::Value(day.date));
    xls->XLSWRITE(row, 2, data::Value(data::DIAS_EN_LETRAS(data::DOW(day.date))));
    write_figures(*xls, row, day.available, day.sold, day.revenue);
    available += day.available;
    sold += day.sold;
    revenue += day.revenue;
    ++row;
  }
  xls->XLSWRITE(totals_row, 1, data::Value("TOTAL"));
  xls->XLSWRITE(totals_row, 2, data::Value(""));
  write_figures(*xls, totals_row, available, sold, revenue);
  // The period uses the first and last entries as given, so the days are expected in date order;
  // no days give an empty period.
  const std::string period =
      days.empty() ? std::string()
                   : "Del " + data::DTOC(days.front().date) + " al " + data::DTOC(days.back().date);
  data::Result<std::string> name = xls->XLSCLOSE(XlsHeader{"INFORME DIARIO OCUPACION E INGRESOS", title.hotel,
                                                           "Clase: " + title.clase, period, title.logo},
                                                 "", OpenAfterSave::No, 8, stamp);
  if (warnings) warnings->insert(warnings->end(), xls->warnings().begin(), xls->warnings().end());
  return name;
}

}  // namespace reports
