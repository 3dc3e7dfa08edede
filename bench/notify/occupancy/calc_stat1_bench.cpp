// The occupancy forecast on a large site: STAT_TIP holds about 2,000,000 rows (12 businesses, 6
// room classes, a class total and 24 room types per class, three years of days), DET_RES9 the
// nights of the benchmark business. CALC_STAT1 must read only the rows it reports, through order
// seeks: the counter rows_read says how many rows one forecast read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/support/bench_site.h"
#include "data/message_box_sink.h"
#include "data/schema_catalogue.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"
#include "data/xbase/dbf_table.h"
#include "notify/occupancy/calc_stat1.h"
#include "notify/occupancy/occupancy_figures.h"

namespace notify::occupancy {
namespace {

namespace fs = std::filesystem;

// With kClasses, kTypes and kDays this sizes STAT_TIP at 12 × 6 × 25 × 1,100 = 1,980,000 rows,
// since each class has a total row plus 24 types.
constexpr int kBusinesses = 12;
constexpr int kClasses = 6;
constexpr int kTypes = 24;
constexpr int kDays = 1100;
const data::Date kFirstDay = data::Date::from_ymd(2025, 1, 1);
// kToday lies inside the 1,100 days of STAT_TIP that start at kFirstDay.
const data::Date kToday = data::Date::from_ymd(2026, 6, 15);

// Joins a prefix and a number without padding, e.g. ("HOTEL", 11) gives "HOTEL11". The 16-byte
// buffer holds every prefix and number used here.
std::string code(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

using bench_support::bulk_fill;

class BenchSite {
 public:
  BenchSite() {
    m_folder = bench_support::make_empty_site("calc_stat1", m_cache);
    const fs::path bases = m_folder / "BASES";
    bulk_fill(bases / "STAT_TIP.DBF", m_cache, [](data::DbfTable& table) {
      for (int b = 0; b < kBusinesses; ++b) {
        for (int c = 0; c < kClasses; ++c) {
          // t runs up to kTypes inclusive. t == 0 is the class total row with TOTAL 120, and t =
          // 1..24 are room types with TOTAL 5.
          for (int t = 0; t <= kTypes; ++t) {
            // RESERVADO cycles through 0..99 as (d * 7 + t) % 100, e.g. day 3 of type 2 gives 23.
            for (int d = 0; d < kDays; ++d) {
              if (!table.append()) std::abort();
              (void)table.put("NEGOCIO", data::Value(code("HOTEL", b)));
              (void)table.put("XCLASE", data::Value(code("C", c)));
              // Leaving TIPO_ROM unset on t == 0 is what tells the class total row apart from the
              // type rows.
              if (t > 0) (void)table.put("TIPO_ROM", data::Value(code("T", t)));
              (void)table.put("FECHA", data::Value(kFirstDay + d));
              (void)table.put("TOTAL", data::Value(t == 0 ? 120 : 5));
              (void)table.put("RESERVADO", data::Value((d * 7 + t) % 100));
              (void)table.put("P_OCUP", data::Value(55.5));
            }
          }
        }
      }
    });
    // Ten rooms a night for the benchmark business, one reservation room per night row.
    bulk_fill(bases / "DET_RES2.DBF", m_cache, [](data::DbfTable& table) {
      // 11,000 reservation rooms, ten per day. n / 10 picks the day, and F_FINAL is the day after
      // it.
      for (int n = 0; n < kDays * 10; ++n) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("COD_RES", data::Value(code("R", n)));
        (void)table.put("ESTADO", data::Value(1));
        (void)table.put("F_FINAL", data::Value(kFirstDay + n / 10 + 1));
        (void)table.put("P_ADULT_R", data::Value(100.0));
      }
    });
    bulk_fill(bases / "DET_RES9.DBF", m_cache, [](data::DbfTable& table) {
      // Night rows pair with DET_RES2 one to one through COD_RES. CLASE cycles through C0..C5 by n
      // % 6, so class C2 holds the nights where n % 6 == 2.
      for (int n = 0; n < kDays * 10; ++n) {
        if (!table.append()) std::abort();
        (void)table.put("NEGOCIO", data::Value("HOTEL0"));
        (void)table.put("FECHA", data::Value(kFirstDay + n / 10));
        (void)table.put("CLASE", data::Value(code("C", n % kClasses)));
        (void)table.put("COD_RES", data::Value(code("R", n)));
      }
    });
  }
  ~BenchSite() { fs::remove_all(m_folder); }
  const fs::path& folder() const { return m_folder; }

 private:
  fs::path m_folder;
  data::CdxPageCache m_cache{65536};
};

BenchSite& bench_site() {
  static BenchSite site;  // Built once: two million rows take a while.
  return site;
}

void BM_CalcStat1(benchmark::State& state) {
  const BenchSite& site = bench_site();
  data::HeadlessMessageBoxSink messages(std::cerr);
  data::SteadyRetryClock retry;
  data::TableSession session{data::TableSettings{site.folder(), "", 0, "", "MLS", "DBFCDX"}, messages, retry};
  // STAT_TIP is opened once, outside the timed loop, so opening it is not measured. stat_tip_rows
  // reports LastRec.
  auto stat_tip = data::USE(session, {}, "STAT_TIP");
  state.counters["stat_tip_rows"] = static_cast<double>(stat_tip->LastRec());
  std::uint64_t rows_read = 0;
  for (auto _ : state) {
    // A fresh OccupancyFigures for HOTEL0 and class C2 on each iteration, so rows_read counts the
    // rows of one forecast only.
    OccupancyFigures figures(session, *stat_tip, "HOTEL0", "C2");
    // DoNotOptimize keeps the forecast call and its result from being optimised away.
    benchmark::DoNotOptimize(CALC_STAT1(figures, kToday));
    rows_read = figures.rows_read();
  }
  // Reports the last iteration's count, not a sum over iterations.
  state.counters["rows_read"] = static_cast<double>(rows_read);
}
BENCHMARK(BM_CalcStat1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace notify::occupancy

BENCHMARK_MAIN();
