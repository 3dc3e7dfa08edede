// The daily tours and income report: its figures from real tables (classes, complimentary places,
// cancelled reservations and documents, signs and exchange rates), and its spreadsheet read back with
// openpyxl.
#include "reports/tours_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/use_table.h"
#include "reports/xlsx_reader.h"  // tests/reports/
#include "tours_site.h"

namespace notify::tours {
namespace {

using data::Date;
using data::Value;

// Checks the daily tours and income report against the rows ToursSite seeds. It covers the
// exchange-rate lookup, the per-day figures computed from the tables, and the spreadsheet written
// by the unattended run. Each test gets a fresh site. Its print environment sends output to the
// site's TEMP folder and stamps it with a fixed date, time, user and host. read_xlsx returns each
// cell as tab-separated text whose first field is the value, quoted when it is a string, followed
// by its formatting; first_field keeps only that value.
std::string first_field(const std::string& line) { return line.substr(0, line.find('\t')); }

class ToursReportTest : public ::testing::Test {
 protected:
  testing::ToursSite site;
  reports::PrintEnvironment env() {
    reports::PrintEnvironment e;
    e.program_folder = site.folder.path();
    e.temp_folder = site.folder / "TEMP";
    e.stamp = reports::XlsStamp{site.folder.path(), Date::from_ymd(2026, 12, 1), "07:00:30", "ADM", "host"};
    return e;
  }
};

TEST_F(ToursReportTest, ExchangeRatesComeFromThePairOrItsInverseOnOrBeforeTheDate) {
  // Exchange-rate table opened with its T_CAMB2 index.
  auto t_cambio = data::USE(site.session, {}, "T_CAMBIO", "T_CAMB2");
  struct Case {
    const char* target;
    const char* source;
    Date date;
    std::optional<double> rate;
  };
  // Seeded rates, stored from MONEDA1 to MONEDA2: EUR→USD 1.1 from 1 November and 1.2 from 20
  // November, USD→MXN 20 from 1 October, nothing for CRC. The same currency gives 1; a date takes
  // the latest rate on or before it (6 Nov → 1.1, 31 Dec → 1.2, 31 Oct → none); with only the
  // opposite pair the inverse is used (MXN: 1/20 = 0.05, USD→EUR: 1/1.1).
  const Case kCases[] = {
      {"USD", "USD", Date::from_ymd(2026, 11, 1), 1.0},
      {"USD", "EUR", Date::from_ymd(2026, 11, 6), 1.1},
      {"USD", "EUR", Date::from_ymd(2026, 11, 20), 1.2},
      {"USD", "EUR", Date::from_ymd(2026, 12, 31), 1.2},
      {"USD", "EUR", Date::from_ymd(2026, 10, 31), std::nullopt},  // before any rate
      {"USD", "MXN", Date::from_ymd(2026, 11, 7), 0.05},           // the inverse of USD→MXN
      {"EUR", "USD", Date::from_ymd(2026, 11, 6), 1 / 1.1},
      {"USD", "CRC", Date::from_ymd(2026, 11, 7), std::nullopt},
  };
  for (const Case& c : kCases) {
    const std::optional<double> got = reports::CAMBIO_SPEC(*t_cambio, "HOTEL1", c.target, c.source, c.date);
    // Presence is compared first, so a value is read only when both sides have one.
    ASSERT_EQ(got.has_value(), c.rate.has_value()) << c.source << "->" << c.target << " " << data::DTOC(c.date);
    if (got) EXPECT_NEAR(*got, *c.rate, 1e-9) << c.source << "->" << c.target;
  }
}

TEST_F(ToursReportTest, FiguresCountEveryClassAndApplySignRateAndCancellation) {
  const reports::ToursFigures f =
      reports::tours_figures(site.session, "HOTEL1", Date::from_ymd(2026, 11, 1), Date::from_ymd(2026, 11, 30));
  ASSERT_EQ(f.classes.size(), 7u);
  ASSERT_EQ(f.days.size(), 30u);
  // tours is indexed by day offset and then class position, so [4][0] is 5 November, class C1.
  const reports::TourClassDay& c1 = f.tours[4][0];  // 5 November, class 1
  // Counts from the four non-cancelled lines of 5 November: 2 for the two paying adults, then 1
  // each for the paying child and the two complimentary places; the five places of cancelled
  // reservation R3 are left out.
  EXPECT_EQ(c1.counts[0], 2);
  EXPECT_EQ(c1.counts[1], 1);
  EXPECT_EQ(c1.counts[2], 1);
  EXPECT_EQ(c1.counts[3], 1);
  // 2 × 50 + 30 × 1 × (1 − 10/100) = 100 + 27 = 127; the complimentary lines add nothing.
  EXPECT_DOUBLE_EQ(c1.revenue, 127);
  EXPECT_EQ(f.tours[5][6].counts[0], 1);  // the seventh class is kept
  EXPECT_DOUBLE_EQ(f.tours[5][6].revenue, 40);
  // income is indexed by day and then group: G1 on 5 November is D1 100 + D2 50, with the
  // cancelled D3 left out.
  EXPECT_DOUBLE_EQ(f.income[4][0], 150);
  // G2 on 6 November: 2 × 10 EUR at 1.1 = 22, made negative by concept 02.
  EXPECT_NEAR(f.income[5][1], -22, 1e-9);
  // G3 on 7 November: 5 × 2 USD = 10, plus 100 MXN × 0.05 = 5; the CRC line has no rate and counts
  // 0, and D22 is cancelled.
  EXPECT_NEAR(f.income[6][2], 15, 1e-9);
  ASSERT_EQ(f.missing_rates.size(), 1u);
  EXPECT_EQ(f.missing_rates[0], "07/11/26 CRC->USD");
}

TEST_F(ToursReportTest, UnattendedRunWritesTheSpreadsheetOfYesterdaysMonth) {
  // Run on 1 December; the 42 appears in the file name padded to ten digits.
  const data::Result<std::string> name = reports::REP_ITOURS(site.session, "HOTEL1", Date::from_ymd(2026, 12, 1), 42, env());
  ASSERT_TRUE(name) << name.error().text;
  EXPECT_EQ(*name, "INFORME DIARIO TOURS E INGRESOS (0000000042).XLSX");
  const auto cells = reports::testing::read_xlsx(site.folder / "TEMP" / *name);
  const std::string s = "INFORME DIARIO DE TOURS-INGRESO!";
  struct Case {
    const char* cell;
    const char* value;
  };
  // Row 10 holds class titles, row 11 column titles, rows 12–41 the days (row = 11 + day, so 05/11
  // is row 16), row 42 the totals and row 43 the missing-rate note. Each class takes five columns
  // from B, so class 7 starts at AF; then come AK total tour revenue, AL–AN the three groups, AO
  // other income and AP all income. Totals: AK 127 + 40 = 167, AO 150 − 22 + 15 = 143, AP 167 +
  // 143 = 310.
  const Case kCases[] = {
      {"B10", "'Clase 1'"}, {"C10", "'.'"}, {"AF10", "'Clase 7'"},
      {"A11", "'Fecha'"}, {"B11", "'    Ad'"}, {"F11", "'     Revenue'"}, {"AK11", "'   T Revenue'"},
      {"AL11", "'    Restaurante'"}, {"AO11", "'TOT OTROS I'"}, {"AP11", "'TOT INGRESOS'"},
      {"A12", "'01/11'"}, {"B12", "0"}, {"A41", "'30/11'"},
      {"A16", "'05/11'"}, {"B16", "2"}, {"C16", "1"}, {"D16", "1"}, {"E16", "1"}, {"F16", "127"},
      {"AK16", "127"}, {"AL16", "150"}, {"AO16", "150"}, {"AP16", "277"},
      {"AF17", "1"}, {"AJ17", "40"}, {"AM17", "-22"},
      {"AN18", "15"},
      {"A42", "'TOTAL:'"}, {"F42", "127"}, {"AJ42", "40"}, {"AK42", "167"}, {"AL42", "150"}, {"AM42", "-22"},
      {"AN42", "15"}, {"AO42", "143"}, {"AP42", "310"},
      {"A43", "'Sin tipo de cambio (contado como 0): 07/11/26 CRC->USD'"},
  };
  for (const Case& c : kCases) {
    const std::string place = s + c.cell;
    ASSERT_TRUE(cells.count(place)) << place;
    EXPECT_EQ(first_field(cells.at(place)), c.value) << place;
  }
  // The full text of F42, with the value's formatting after it.
  const std::string total = cells.at(s + "F42");
  EXPECT_NE(total.find("#,##0.00"), std::string::npos) << total;
  EXPECT_NE(total.find("True"), std::string::npos) << total;  // bold
  EXPECT_NE(total.find("thin"), std::string::npos) << total;  // boxed
  EXPECT_EQ(cells.at(s + "width:AK"), "12.7109");
  EXPECT_EQ(cells.at(s + "width:AL"), "15.7109");
}

}  // namespace
}  // namespace notify::tours
