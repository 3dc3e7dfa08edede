#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "reports/xls_generator.h"

namespace reports {

// One day of the occupancy-and-income report: rooms available for sale (the class's rooms less the
// blocked ones), room-nights sold and their room revenue.
struct IncomeDay {
  data::Date date;
  double available = 0;
  double sold = 0;
  double revenue = 0;
};

// What heads the report: the business name, the room class's description and the logo file name.
struct IncomeReportTitle {
  std::string hotel;
  std::string clase;
  std::string logo;
};

// The file name the report is saved under (XLSCLOSE makes it ".XLSX" and numbers a second copy).
inline constexpr const char* kIncomeReportName = "INFORME DIARIO OCUPACION E INGRESOS.XLS";

// Writes the daily occupancy-and-income report into `folder`: a heading row, one row per day (date,
// weekday, rooms available, rooms sold, occupancy %, room revenue, average daily rate, revenue per
// available room) and a totals row whose ratios come from the totals. A divisor of 0 shows 0.
// Returns the file name used; an Error when the workbook could not be saved (nothing is left then).
// A logo that is not a picture is left out and named in `warnings` when given.
[[nodiscard]] data::Result<std::string> write_income_report(const std::filesystem::path& folder,
                                                            const IncomeReportTitle& title,
                                                            const std::vector<IncomeDay>& days,
                                                            const XlsStamp& stamp = XlsStamp::current(),
                                                            std::vector<std::string>* warnings = nullptr);

}  // namespace reports
