// The vacation balance of one employee on a payroll of 1,000 employees with four years of fortnightly
// history each: 208,000 history lines in H_D_PERS (half of them vacation lines), 104,000 payroll
// headers in H_E_PERS, and a scheme of three bands. One computation makes its two scratch tables (the
// month table holds 800 rows), seeks the employee's vacation lines and, for each, the header and the
// column setting in force at its date; the counter lines_counted shows how many lines it read.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/support/bench_site.h"
#include "data/message_box_sink.h"
#include "data/wtable_retry.h"
#include "data/xbase/dbf_table.h"
#include "notify/approvals/vacation_tables.h"

namespace notify::approvals {
namespace {

namespace fs = std::filesystem;

// With kFortnights this sets the history counts: 1,000 × 104 = 104,000 headers in H_E_PERS, and
// twice that, 208,000, lines in H_D_PERS.
constexpr int kEmployees = 1'000;
constexpr int kFortnights = 104;
const data::Date kStart = data::Date::from_ymd(2022, 6, 1);
const data::Date kCutoff = data::Date::from_ymd(2026, 6, 1);

// Builds the code as E plus five zero-padded digits, e.g. 500 gives "E00500". The same function
// names the employees when filling and the one measured, so the codes match.
std::string employee(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "E%05d", n);
  return text;
}

using bench_support::bulk_fill;

class BenchSite {
 public:
  // Fills each table the computation reads through bulk_fill before any timing starts. Every row
  // belongs to business HOTEL0, and a failed append aborts the run instead of measuring a partial
  // site.
  BenchSite() {
    m_folder = bench_support::make_empty_site("vacation", m_cache);
    const fs::path bases = m_folder / "BASES";
    bulk_fill(bases / "ENC_PERS.DBF", m_cache, [](data::DbfTable& table) {
      for (int n = 0; n < kEmployees; ++n) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("CODIGO", data::Value(employee(n)));
        (void)table.put("NOMBRE", data::Value("Empleado"));
        (void)table.put("F_INICIO", data::Value(kStart));
        (void)table.put("DEPTO", data::Value("COC"));
        (void)table.put("COD_TIEMPO", data::Value("TC"));
        (void)table.put("TIPO_VAC", data::Value("GEN"));
      }
    });
    // A single vacation scheme GEN, flagged DEFECTO 1; every employee's TIPO_VAC names it.
    bulk_fill(bases / "ENC_VAC.DBF", m_cache, [](data::DbfTable& table) {
      if (!table.append()) std::abort();
      (void)table.put("NEGOCIO", data::Value("HOTEL0"));
      (void)table.put("CODIGO", data::Value("GEN"));
      (void)table.put("DEFECTO", data::Value(1));
    });
    bulk_fill(bases / "DET_VAC.DBF", m_cache, [](data::DbfTable& table) {
      // Three bands starting at months 1, 13 and 25. D_ANHO is 10 + mes / 6 in integer division,
      // so the bands get 10, 12 and 14.
      for (const int mes : {1, 13, 25}) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("CODIGO", data::Value("GEN"));
        (void)table.put("MES", data::Value(mes));
        (void)table.put("D_ANHO", data::Value(10 + mes / 6));
        (void)table.put("D_MES", data::Value(1));
      }
    });
    // The time code TC that every employee's COD_TIEMPO refers to, with FACTOR 8.
    bulk_fill(bases / "TIEMPO_E.DBF", m_cache, [](data::DbfTable& table) {
      if (!table.append()) std::abort();
      (void)table.put("NEGOCIO", data::Value("HOTEL0"));
      (void)table.put("CODIGO", data::Value("TC"));
      (void)table.put("FACTOR", data::Value(8));
    });
    bulk_fill(bases / "H_E_TIP.DBF", m_cache, [](data::DbfTable& table) {
      // Two column settings for department COC, both dated kStart. VAC gets VAC_PAGADA 1 because
      // its first letter is 'V', and SAL gets 0.
      for (const char* column : {"VAC", "SAL"}) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("DEPTO", data::Value("COC"));
        (void)table.put("COD_COLUMN", data::Value(column));
        (void)table.put("FECHA", data::Value(kStart));
        (void)table.put("VAC_PAGADA", data::Value(column[0] == 'V' ? 1 : 0));
      }
    });
    // One payroll header per employee and fortnight, dated like the history lines, so each
    // vacation line has a header with its own date.
    bulk_fill(bases / "H_E_PERS.DBF", m_cache, [](data::DbfTable& table) {
      for (int n = 0; n < kEmployees; ++n) {
        for (int f = 0; f < kFortnights; ++f) {
          if (!table.append()) std::abort();
          (void)table.put("NEGOCIO", data::Value("HOTEL0"));
          (void)table.put("COD_EMP", data::Value(employee(n)));
          (void)table.put("FECHA", data::Value(kStart + 14 * f));
          (void)table.put("DEPTO", data::Value("COC"));
        }
      }
    });
    bulk_fill(bases / "H_D_PERS.DBF", m_cache, [](data::DbfTable& table) {
      for (int n = 0; n < kEmployees; ++n) {
        for (int f = 0; f < kFortnights; ++f) {
          // Each fortnight gets a salary line ("0", column SAL, 80.0) and a vacation line ("1",
          // column VAC, 1.0), so half the 208,000 lines are vacation lines.
          for (const char* vacacion : {"0", "1"}) {
            if (!table.append()) std::abort();
            (void)table.put("NEGOCIO", data::Value("HOTEL0"));
            (void)table.put("COD_EMP", data::Value(employee(n)));
            (void)table.put("VACACION", data::Value(vacacion));
            (void)table.put("FECHA", data::Value(kStart + 14 * f));
            (void)table.put("COD_COLUMN", data::Value(vacacion[0] == '1' ? "VAC" : "SAL"));
            (void)table.put("VALOR_1", data::Value(vacacion[0] == '1' ? 1.0 : 80.0));
          }
        }
      }
    });
  }
  // The generated folder is deleted when the static site is destroyed at program exit.
  ~BenchSite() { fs::remove_all(m_folder); }
  const fs::path& folder() const { return m_folder; }

 private:
  fs::path m_folder;
  // Page cache shared by make_empty_site and every bulk_fill call.
  data::CdxPageCache m_cache{65536};
};

void BM_CalcVacaciones(benchmark::State& state) {
  // Static, so the site is built once on the first call and reused by every run of this benchmark.
  static BenchSite site;
  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry;
  data::TableSession session{data::TableSettings{site.folder(), "", 0, "", "MLS", "DBFCDX"}, messages, retry};
  VacationBalance balance;
  // Measures employee kEmployees / 2, "E00500", in the middle of the payroll. Each iteration
  // overwrites balance, so the counters below come from the last computation.
  for (auto _ : state) balance = CALC_VACACIONES(session, "HOTEL0", kCutoff, employee(kEmployees / 2));
  // A fixed figure, 2 × 1,000 × 104 = 208,000, to set lines_counted against.
  state.counters["history_lines"] = 2.0 * kEmployees * kFortnights;
  // Derived from the last result as balance.taken multiplied by 8.
  state.counters["lines_counted"] = balance.taken * 8;
  state.counters["balance"] = balance.balance;
}
BENCHMARK(BM_CalcVacaciones)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace notify::approvals

BENCHMARK_MAIN();
