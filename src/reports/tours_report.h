#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "reports/printer_function.h"

namespace reports {

// The factor that turns an amount of `source` into `target` on `date`: 1 for equal currencies; else the
// newest T_CAMBIO rate of the pair (source, target) dated on or before the date, or 1 ÷ the newest of
// (target, source); nothing when neither exists. `T_CAMBIO` must be on order T_CAMB2.
std::optional<double> CAMBIO_SPEC(data::WDBTable& T_CAMBIO, const std::string& negocio, const std::string& target,
                                  const std::string& source, const data::Date& date);

// The figures of the daily tours and income report for a period.
struct TourClassDay {
  double counts[4] = {0, 0, 0, 0};  // paying adults, paying children, complimentary adults and children
  double revenue = 0;
};
struct ToursFigures {
  struct Named {
    std::string code, name;
  };
  std::vector<Named> classes;  // every tour class, in table order
  std::vector<Named> groups;   // every income group, in table order
  std::vector<data::Date> days;
  std::vector<std::vector<TourClassDay>> tours;  // [day][class]
  std::vector<std::vector<double>> income;       // [day][group]
  // "dd/mm/yy MON1→MON2" for each document day and currency pair without a rate (counted as 0).
  std::vector<std::string> missing_rates;
};

// Computes the figures of `first` to `last` for the business. Cancelled reservations and cancelled
// documents are left out; every member amount takes its concept's sign and the exchange rate to the
// report's currency (F_RESER->MONEDA_TAR).
ToursFigures tours_figures(data::TableSession& session, const std::string& negocio, const data::Date& first,
                           const data::Date& last);

// Lays the report out on `pf` (already given its output) and finishes it.
ReportResult print_tours_report(PrinterFunction& pf, const ToursFigures& figures);

// REP_ITOURS in unattended mode: the report from the first day of yesterday's month to yesterday,
// written as the spreadsheet "INFORME DIARIO TOURS E INGRESOS (<tick count, 10 digits>).XLSX" in the
// temporary folder. Returns the file's name; an Error says why none was written.
data::Result<std::string> REP_ITOURS(data::TableSession& session, const std::string& negocio,
                                     const data::Date& today, std::int32_t tick_count,
                                     PrintEnvironment environment = PrintEnvironment::current());

}  // namespace reports
