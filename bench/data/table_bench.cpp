// What the table interface costs on the hot paths: the same operations on a table of
// 1,000,000 rows with four tags, once on the engine's DbfTable and once through data::Table
// (the LocalTable that the handles hold), in one run. Arg 0 is the engine, 1 the interface.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "bench/support/million_rows.h"
#include "data/local_table.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"

namespace data {
namespace {

namespace fs = std::filesystem;

using bench_support::business;
using bench_support::code;
using bench_support::kRows;

// The benchmark table, built once per run in a temporary folder: rows appended exclusively,
// then the four tags built in one pass each.
class BenchTable {
 public:
  BenchTable() {
    m_folder = fs::temp_directory_path() / ("qv_table_bench_" + std::to_string(::getpid()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    m_path = m_folder / "BENCH.DBF";
    const TableStructure& structure = bench_support::million_rows_structure();
    auto created = DbfTable::create(m_path, structure);
    if (!created) std::abort();
    DbfTable& table = **created;
    std::mt19937 rng(5);
    for (std::uint32_t n = 0; n < kRows; ++n) {
      if (!table.append()) std::abort();
      (void)table.put(1, Value(business(rng())));
      (void)table.put(2, Value(code(n)));
      (void)table.put(3, Value(Date::from_ymd(2020 + rng() % 7, 1 + rng() % 12, 1 + rng() % 28)));
      (void)table.put(4, Value((static_cast<double>(rng() % 2000000) - 1000000) / 100.0));
      (void)table.put(5, Value(true));
    }
    for (const CdxTagDefinition& tag : bench_support::million_rows_tags())
      if (!cdx_create_tag(table, m_cache, tag)) std::abort();
    (void)table.close();
  }
  ~BenchTable() { fs::remove_all(m_folder); }

  std::unique_ptr<LocalTable> open() {
    TableOpenOptions options;
    options.production_index = cdx_index_opener(m_cache);
    auto table = LocalTable::open(m_path, options);
    if (!table) std::abort();
    return std::move(*table);
  }

 private:
  fs::path m_folder;
  fs::path m_path;
  CdxPageCache m_cache{65536};
};

BenchTable& bench_table() {
  static BenchTable table;  // Built once: a million rows take seconds.
  return table;
}

// Runs `body` on the engine's table (arg 0) or on the same table as a data::Table (arg 1).
template <typename Body>
void on_either(benchmark::State& state, Body body) {
  std::unique_ptr<LocalTable> local = bench_table().open();
  if (state.range(0) == 0)
    body(state, local->dbf());
  else
    body(state, static_cast<Table&>(*local));
}

template <typename T>
void seek_exact(benchmark::State& state, T& table) {
  if (!table.set_order("T1")) std::abort();
  std::mt19937 rng(1);
  std::vector<Value> keys;
  for (int i = 0; i < 4096; ++i) {
    const std::uint32_t n = rng() % kRows;
    if (!table.go_to(n + 1)) std::abort();
    keys.emplace_back(table.get(1).text() + table.get(2).text());
  }
  std::size_t i = 0;
  benchmark::IterationCount found = 0;
  for (auto _ : state) {
    auto r = table.seek(keys[i++ & 4095], SeekMode::Exact);
    found += r && *r;
  }
  if (found != state.iterations()) state.SkipWithError("a seek missed");
  state.SetItemsProcessed(state.iterations());
}

template <typename T>
void skip_in_tag_order(benchmark::State& state, T& table) {
  if (!table.set_order("T2") || !table.go_top()) std::abort();
  for (auto _ : state) {
    if (!table.skip(1)) std::abort();
    if (table.eof() && !table.go_top()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename T>
void append_with_four_tags(benchmark::State& state, T& table) {
  std::uint32_t n = kRows + 1 + static_cast<std::uint32_t>(state.range(0)) * 10'000'000;
  for (auto _ : state) {
    if (!table.append()) std::abort();
    (void)table.put(1, Value(business(n)));
    (void)table.put(2, Value(code(n)));
    (void)table.put(3, Value(Date::from_ymd(2026, 1 + n % 12, 1 + n % 28)));
    (void)table.put(4, Value(static_cast<double>(n % 100000) / 10.0));
    if (!table.unlock()) std::abort();
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename T>
void change_two_key_fields(benchmark::State& state, T& table) {
  std::mt19937 rng(3);
  for (auto _ : state) {
    const std::uint32_t recno = 1 + rng() % kRows;
    if (!table.go_to(recno) || !table.lock_current()) std::abort();
    (void)table.put(2, Value(code(kRows * 2 + rng() % kRows)));
    (void)table.put(4, Value(static_cast<double>(rng() % 100000) / 10.0));
    if (!table.unlock()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SeekExact(benchmark::State& state) {
  on_either(state, [](benchmark::State& s, auto& table) { seek_exact(s, table); });
}
void BM_SkipInTagOrder(benchmark::State& state) {
  on_either(state, [](benchmark::State& s, auto& table) { skip_in_tag_order(s, table); });
}
void BM_AppendWithFourTags(benchmark::State& state) {
  on_either(state, [](benchmark::State& s, auto& table) { append_with_four_tags(s, table); });
}
void BM_ChangeTwoKeyFields(benchmark::State& state) {
  on_either(state, [](benchmark::State& s, auto& table) { change_two_key_fields(s, table); });
}

// Engine and interface alternate, so a machine whose speed swings affects both alike.
BENCHMARK(BM_SeekExact)->ArgName("interface")->Arg(0)->Arg(1)->Arg(0)->Arg(1);
BENCHMARK(BM_SkipInTagOrder)->ArgName("interface")->Arg(0)->Arg(1)->Arg(0)->Arg(1);
BENCHMARK(BM_AppendWithFourTags)->ArgName("interface")->Arg(0)->Arg(1)->Arg(0)->Arg(1);
BENCHMARK(BM_ChangeTwoKeyFields)->ArgName("interface")->Arg(0)->Arg(1)->Arg(0)->Arg(1);

}  // namespace
}  // namespace data

BENCHMARK_MAIN();
