// The vacation balance read from the payroll tables: which history lines count as vacation taken,
// which scheme applies, the matured part looked up in the scratch month table, and the scratch
// tables gone afterwards.
#include "notify/approvals/vacation_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "approvals_site.h"
#include "data/use_table.h"

namespace notify::approvals {
namespace {

using data::Value;
using testing::day;

// For a start on 10 March 2024, this cut-off is 29 whole months of service, five of them since the
// anniversary on 10 March 2026.
const data::Date kCutoff = data::Date::from_ymd(2026, 8, 10);

// HOTEL1's payroll: scheme A of one band (12 days a year, 1 a month), scheme B of three bands, the
// default scheme D, time codes of 8 hours and of none, and the pay columns: VAC pays vacation in the
// kitchen and, from 2025 on, in the bar; BON never does.
class VacationTablesTest : public ::testing::Test {
 protected:
  VacationTablesTest() {
    scheme("A", 0, {{1, 12, 1}});
    scheme("B", 0, {{13, 12, 1}, {25, 14, 1.5}, {1, 10, 0.5}});  // Entered out of order.
    // DEFECTO 1 makes D the fallback scheme: 2 years 5 months under it earn 15 + 15 + 5 × 1.25 =
    // 36.25, and the 6.25 since the anniversary are not matured, leaving 30.
    scheme("D", 1, {{1, 15, 1.25}});
    site.add("TIEMPO_E", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("T8")}, {"FACTOR", Value(8)}});
    site.add("TIEMPO_E", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("T0")}, {"FACTOR", Value(0)}});
    site.add("ENC_DEPT",
             {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}});
    column("COC", "VAC", day(2020, 1, 1), 1);
    // BON never pays vacation, so a BON line counts no day.
    column("COC", "BON", day(2020, 1, 1), 0);
    // BAR's VAC column pays only from 1 January 2025, because the setting in force is the latest
    // row dated at or before a line: a line on 1 December 2024 counts nothing and one on 1
    // February 2025 counts.
    column("BAR", "VAC", day(2020, 1, 1), 0);
    column("BAR", "VAC", day(2025, 1, 1), 1);
  }

  // Writes one ENC_VAC header and one DET_VAC row per band, in the band order given.
  void scheme(const char* code, int defecto, std::vector<VacationBand> bands) {
    site.add("ENC_VAC", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}, {"DEFECTO", Value(defecto)}});
    for (const VacationBand& band : bands)
      site.add("DET_VAC", {{"NEGOCIO", Value("HOTEL1")},
                           {"CODIGO", Value(code)},
                           {"MES", Value(band.mes)},
                           {"D_ANHO", Value(band.d_anho)},
                           {"D_MES", Value(band.d_mes)}});
  }
  void column(const char* depto, const char* code, Value fecha, int paid) {
    site.add("H_E_TIP", {{"NEGOCIO", Value("HOTEL1")},
                         {"DEPTO", Value(depto)},
                         {"COD_COLUMN", Value(code)},
                         {"FECHA", fecha},
                         {"VAC_PAGADA", Value(paid)}});
  }
  // Every employee is put in COC, yet a line with no payroll header before it still counts
  // nothing, so the department for a line comes from the headers.
  void employee(const std::string& code, Value start, const char* tipo_vac, const char* tiempo) {
    site.add("ENC_PERS", {{"NEGOCIO", Value("HOTEL1")},
                          {"CODIGO", Value(code)},
                          {"NOMBRE", Value("Empleado " + code)},
                          {"DEPTO", Value("COC")},
                          {"F_INICIO", start},
                          {"TIPO_VAC", Value(tipo_vac)},
                          {"COD_TIEMPO", Value(tiempo)}});
  }
  // A payroll header: from FECHA on, the employee's department is depto.
  void header(const std::string& employee, Value fecha, const char* depto) {
    site.add("H_E_PERS", {{"NEGOCIO", Value("HOTEL1")},
                          {"COD_EMP", Value(employee)},
                          {"FECHA", fecha},
                          {"DEPTO", Value(depto)}});
  }
  // A history line: VACACION "1" marks it as vacation, and VALOR_1 holds its hours, which the time
  // code's FACTOR turns into days.
  void line(const std::string& employee, Value fecha, const char* vacacion, const char* column,
            double hours) {
    site.add("H_D_PERS", {{"NEGOCIO", Value("HOTEL1")},
                          {"COD_EMP", Value(employee)},
                          {"VACACION", Value(vacacion)},
                          {"FECHA", fecha},
                          {"COD_COLUMN", Value(column)},
                          {"VALOR_1", Value(hours)}});
  }

  testing::ApprovalSite site;
};

TEST_F(VacationTablesTest, HoursTakenComeFromPaidVacationLinesUpToTheCutoff) {
  struct Line {
    Value fecha;
    const char* vacacion;
    const char* column;
    double hours;
  };
  struct Case {
    const char* name;
    const char* tiempo;
    std::vector<std::pair<Value, const char*>> headers;
    std::vector<Line> lines;
    double taken;
  };
  // Every employee started on 10 March 2024 under scheme A: 29 months of service at the cut-off earn
  // 29 days, of which the 5 since the last anniversary have not matured.
  const std::vector<Case> cases = {
      {"a paid line on a payroll date",
       "T8",
       {{day(2025, 6, 1), "COC"}},
       {{day(2025, 6, 1), "1", "VAC", 8}},
       1},
      {"16 hours at 8 a day", "T8", {{day(2025, 6, 1), "COC"}}, {{day(2025, 6, 1), "1", "VAC", 16}}, 2},
      {"the department in force is the last header before the line",
       "T8",
       {{day(2025, 6, 1), "BAR"}, {day(2025, 9, 1), "COC"}},
       {{day(2025, 7, 15), "1", "VAC", 8}},
       1},
      {"a column that does not pay vacation",
       "T8",
       {{day(2025, 6, 1), "COC"}},
       {{day(2025, 6, 1), "1", "BON", 8}},
       0},
      {"the column's setting in force at the line's date",
       "T8",
       {{day(2024, 6, 1), "BAR"}},
       {{day(2024, 12, 1), "1", "VAC", 8}, {day(2025, 2, 1), "1", "VAC", 8}},
       1},
      {"not a vacation line", "T8", {{day(2025, 6, 1), "COC"}}, {{day(2025, 6, 1), "0", "VAC", 8}}, 0},
      {"after the cut-off", "T8", {{day(2025, 6, 1), "COC"}}, {{day(2026, 8, 11), "1", "VAC", 8}}, 0},
      {"on the cut-off", "T8", {{day(2025, 6, 1), "COC"}}, {{day(2026, 8, 10), "1", "VAC", 8}}, 1},
      {"before the start", "T8", {{day(2024, 1, 1), "COC"}}, {{day(2024, 3, 9), "1", "VAC", 8}}, 0},
      {"no payroll header at or before the line",
       "T8",
       {{day(2025, 7, 1), "COC"}},
       {{day(2025, 6, 1), "1", "VAC", 8}},
       0},
      {"a factor of 0 counts no day",
       "T0",
       {{day(2025, 6, 1), "COC"}},
       {{day(2025, 6, 1), "1", "VAC", 8}},
       0},
      {"an unknown time code counts no day",
       "T9",
       {{day(2025, 6, 1), "COC"}},
       {{day(2025, 6, 1), "1", "VAC", 8}},
       0},
  };
  // All employees are added before any balance is computed, each case as its own employee E1, E2
  // and so on, so each computation has to pick out its own lines among the others'.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string code = "E" + std::to_string(i + 1);
    employee(code, day(2024, 3, 10), "A", c.tiempo);
    for (const auto& [fecha, depto] : c.headers) header(code, fecha, depto);
    for (const Line& l : c.lines) line(code, l.fecha, l.vacacion, l.column, l.hours);
  }
  // Lines of another employee never count.
  line("E", day(2025, 6, 1), "1", "VAC", 80);
  // The employee coded "E", added just above, has a code that is a prefix of every case's code; a
  // prefix match would add its 80 hours, 10 days at factor 8, to each case.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const VacationBalance got = CALC_VACACIONES(site.session, "HOTEL1", kCutoff, "E" + std::to_string(i + 1));
    // Scheme A earns 12 + 12 + 5 = 29 days whatever the lines, and the days taken come off both
    // the balance and the matured part.
    EXPECT_DOUBLE_EQ(got.earned, 29);
    EXPECT_DOUBLE_EQ(got.taken, c.taken);
    EXPECT_DOUBLE_EQ(got.balance, 29 - c.taken);
    EXPECT_DOUBLE_EQ(got.matured, 29 - c.taken - 5);
  }
}

TEST_F(VacationTablesTest, SchemeBandsAndMaturedDays) {
  struct Case {
    const char* name;
    Value start;
    const char* tipo_vac;
    VacationBalance expected;
  };
  // Expected values are in VacationBalance's order: earned, taken, balance, matured. Two years
  // five months earn 10 + 12 + 7.5 = 29.5, with the 7.5 not matured, leaving 22; eight months of
  // the first year earn 8 × 0.5 = 4, all of it recent.
  const Case cases[] = {
      // Five full years under 10, 12 and 14 days; the cut-off is twelve months after the last
      // anniversary, so all of it has matured.
      {"three bands, five years", day(2021, 8, 10), "B", {64, 0, 64, 64}},
      // Two years and five months: 10 + 12 + 5 × 1.5; the five recent months of band 3 are not
      // matured.
      {"three bands, two years five months", day(2024, 3, 10), "B", {29.5, 0, 29.5, 22}},
      // Eight months in the first year: everything earned is recent.
      {"first year", day(2025, 12, 10), "B", {4, 0, 4, 0}},
      // A scheme without bands falls back on the business's default.
      {"default scheme", day(2024, 3, 10), "X", {36.25, 0, 36.25, 30}},
      {"blank scheme", day(2024, 3, 10), "", {36.25, 0, 36.25, 30}},
      // Less than a month of service earns nothing.
      {"a fortnight", day(2026, 7, 27), "A", {0, 0, 0, 0}},
      {"no start date", Value(data::Date{}), "A", {0, 0, 0, 0}},
  };
  // Employees S1 to S7 are added first and then computed in the same order; n is reset so the
  // codes match the cases.
  int n = 0;
  for (const Case& c : cases) employee("S" + std::to_string(++n), c.start, c.tipo_vac, "T8");
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VacationBalance got = CALC_VACACIONES(site.session, "HOTEL1", kCutoff, "S" + std::to_string(++n));
    EXPECT_DOUBLE_EQ(got.earned, c.expected.earned);
    EXPECT_DOUBLE_EQ(got.taken, c.expected.taken);
    EXPECT_DOUBLE_EQ(got.balance, c.expected.balance);
    EXPECT_DOUBLE_EQ(got.matured, c.expected.matured);
  }
  // An employee code with no ENC_PERS row yields zeros.
  const VacationBalance unknown = CALC_VACACIONES(site.session, "HOTEL1", kCutoff, "NADIE");
  EXPECT_DOUBLE_EQ(unknown.earned, 0);
  EXPECT_DOUBLE_EQ(unknown.balance, 0);
}

TEST_F(VacationTablesTest, TheScratchTablesAreMadeEmptyEachTimeAndRemovedAfterwards) {
  employee("E1", day(2024, 3, 10), "A", "T8");
  // Both computations use the same site; an equal matured part shows that the month table filled
  // by the first run did not add to the second.
  const VacationBalance first = CALC_VACACIONES(site.session, "HOTEL1", kCutoff, "E1");
  const VacationBalance second = CALC_VACACIONES(site.session, "HOTEL1", kCutoff, "E1");
  EXPECT_DOUBLE_EQ(second.matured, first.matured) << "a second computation starts from empty tables";
  std::vector<std::string> left;
  // The site's TEMP folder must hold no file once the computations have returned.
  for (const auto& entry : std::filesystem::directory_iterator(site.folder.path() / "TEMP"))
    left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// CONVERTIR_MESES_A_DIAS sums D_MES over the scheme's rows, starting at CONTA_MES from and going
// down one month per row for at most count rows. It stops at month 1, so month 0's 9 is never
// added, and it gives 0 when the starting month is missing or count is 0.
TEST(VacationMonthTable, DaysOfMonthsCountedDownwardWithinTheScheme) {
  testing::ApprovalSite site;
  // The month table is opened by file name and filled by hand, so the sum is tested apart from how
  // CALC_VACACIONES fills it.
  auto months = data::USE(site.session, {}, "TMP_VA2.dbf", "TMP_VA2");
  const auto add = [&](const char* scheme, int month, double d_mes) {
    // Each row is appended under a new-record lock that commit completes.
    data::RecordLock lock{*months, data::LockTarget::NewRecord};
    months->put("CODIGO", Value(scheme));
    months->put("CONTA_MES", Value(month));
    months->put("D_MES", Value(d_mes));
    lock.commit();
  };
  add("A", 0, 9);
  for (int month = 1; month <= 4; ++month) add("A", month, month);
  // A lone scheme B row at month 5 shows that only the requested scheme's rows are read.
  add("B", 5, 100);
  struct Case {
    const char* name;
    const char* scheme;
    int from, count;
    double days;
  };
  const Case cases[] = {
      {"three months down from 4", "A", 4, 3, 4 + 3 + 2}, {"stops at month 1", "A", 4, 10, 4 + 3 + 2 + 1},
      {"a month the table lacks", "A", 5, 3, 0},          {"no rows asked", "A", 4, 0, 0},
      {"the first row of the table", "A", 1, 3, 1},       {"another scheme's rows", "B", 5, 3, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(CONVERTIR_MESES_A_DIAS(*months, c.scheme, c.from, c.count), c.days);
  }
  // The scratch table is disposed of so that it does not remain in the site.
  data::KILLTABLA(months.get());
}

}  // namespace
}  // namespace notify::approvals
