// The two back ends of the table interface side by side on the million-row benchmark table with
// four tags: the DBF/CDX files (arg 0) and the same rows on a PostgreSQL server (arg 1), moved there
// by the site copy. The server is the one QV_PG_CONNINFO names, or one started for the run from
// tests/support/pg_server.py on 127.0.0.1 and stopped at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/support/million_rows.h"
#include "data/local_table.h"
#include "data/server/server_table.h"
#include "data/server/site_transfer.h"
#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/cdx_table_index.h"

namespace data {
namespace {

namespace fs = std::filesystem;

using bench_support::business;
using bench_support::code;
using bench_support::kRows;

// Runs the helper script's start command for the given folder and aborts if it exits nonzero. It
// then reads folder/pg.env line by line and returns the text after the 12-character prefix
// "PG_CONNINFO=" from the first line that begins with it. A missing file, or no such line, ends in
// abort.
std::string start_server(const fs::path& folder) {
  const std::string script = std::string(QV_SOURCE_DIR) + "/tests/support/pg_server.py";
  const std::string command = "/usr/bin/python3 " + script + " start " + folder.string() + " >/dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  std::ifstream env(folder / "pg.env");
  std::string line;
  while (std::getline(env, line)) {
    // rfind with position 0 only tests for a match at the start of the line, so it works as a
    // prefix check.
    if (line.rfind("PG_CONNINFO=", 0) == 0) return line.substr(12);
  }
  std::abort();
}

// Builds the DBF/CDX table once and copies it to the server. It owns the server session, and it
// stops the server on destruction only when it started it itself.
class BenchTables {
 public:
  BenchTables() {
    // The process id in the folder name keeps runs that happen at the same time apart, and
    // remove_all clears anything already at that path.
    m_folder = fs::temp_directory_path() / ("qv_server_bench_" + std::to_string(::getpid()));
    fs::remove_all(m_folder);
    fs::create_directories(m_folder / "tables");
    m_path = m_folder / "tables" / "BENCH.DBF";
    {
      // Rows are written through the engine directly. The fixed seed 5 gives the same rows in
      // every run.
      auto created = DbfTable::create(m_path, bench_support::million_rows_structure());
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
      // The tags are built only after all rows are in, one call per tag definition.
      for (const CdxTagDefinition& tag : bench_support::million_rows_tags())
        if (!cdx_create_tag(table, m_cache, tag)) std::abort();
      (void)table.close();
    }
    // If QV_PG_CONNINFO is set, that server is used. Otherwise one is started under folder/pg, and
    // m_started_server tells the destructor to stop it.
    const char* given = std::getenv("QV_PG_CONNINFO");
    const std::string conninfo = given ? std::string(given) : start_server(m_folder / "pg");
    m_started_server = given == nullptr;
    auto session = ServerSession::connect(conninfo);
    if (!session) {
      std::fprintf(stderr, "%s\n", session.error().text.c_str());
      std::abort();
    }
    m_session = std::move(*session);
    // Copies the tables folder to the server, handing over the same page cache. On failure it
    // prints the error text and aborts.
    auto moved = copy_folder_to_server(*m_session, m_folder / "tables", m_cache);
    if (!moved) {
      std::fprintf(stderr, "%s\n", moved.error().text.c_str());
      std::abort();
    }
  }
  ~BenchTables() {
    // The session is dropped before the stop command runs, so the connection is closed before the
    // server goes away.
    m_session.reset();
    if (m_started_server) {
      const std::string command = "/usr/bin/python3 " + std::string(QV_SOURCE_DIR) + "/tests/support/pg_server.py stop " +
                                  (m_folder / "pg").string() + " >/dev/null";
      (void)std::system(command.c_str());
    }
    fs::remove_all(m_folder);
  }

  // Arg 1 opens the server table BENCH through the shared session with default options. Arg 0
  // opens the local file with the CDX opener as its production index. Each call returns a new
  // table.
  std::unique_ptr<Table> open(bool on_server) {
    TableOpenOptions options;
    if (on_server) {
      auto table = ServerTable::open(*m_session, "BENCH", options);
      if (!table) std::abort();
      return std::move(*table);
    }
    options.production_index = cdx_index_opener(m_cache);
    auto table = LocalTable::open(m_path, options);
    if (!table) std::abort();
    return std::move(*table);
  }

 private:
  fs::path m_folder;
  fs::path m_path;
  // One cache serves tag building, the copy to the server and every local open.
  CdxPageCache m_cache{65536};
  std::unique_ptr<ServerSession> m_session;
  bool m_started_server = false;
};

// A function-local static, built on its first call and destroyed at exit.
BenchTables& tables() {
  static BenchTables made;  // Built and moved once: a million rows take a while.
  return made;
}

void BM_SeekExact(benchmark::State& state) {
  auto table = tables().open(state.range(0) == 1);
  if (!table->set_order("T1")) std::abort();
  std::mt19937 rng(1);
  std::vector<Value> keys;
  // Builds 4096 keys, each from the text of fields 1 and 2 of a random existing row, so every
  // exact seek on T1 should find a row.
  for (int i = 0; i < 4096; ++i) {
    if (!table->go_to(rng() % kRows + 1)) std::abort();
    keys.emplace_back(table->get(1).text() + table->get(2).text());
  }
  std::size_t i = 0;
  benchmark::IterationCount found = 0;
  for (auto _ : state) {
    // i & 4095 wraps over the 4096 keys: for example, i = 4097 picks key 1.
    auto r = table->seek(keys[i++ & 4095], SeekMode::Exact);
    found += r && *r;
  }
  // Every timed seek must succeed, or the result is reported as an error.
  if (found != state.iterations()) state.SkipWithError("a seek missed");
  state.SetItemsProcessed(state.iterations());
}

void BM_SkipInTagOrder(benchmark::State& state) {
  auto table = tables().open(state.range(0) == 1);
  if (!table->set_order("T2") || !table->go_top()) std::abort();
  for (auto _ : state) {
    if (!table->skip(1)) std::abort();
    // At end of file the loop goes back to the top, so it can run more iterations than there are
    // rows.
    if (table->eof() && !table->go_top()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AppendWithFourTags(benchmark::State& state) {
  auto table = tables().open(state.range(0) == 1);
  // Because n is static, both args share it. The server run goes on numbering from where the local
  // run stopped, starting at kRows + 1.
  static std::uint32_t n = kRows + 1;
  for (auto _ : state) {
    if (!table->append()) std::abort();
    (void)table->put(1, Value(business(n)));
    (void)table->put(2, Value(code(n)));
    (void)table->put(3, Value(Date::from_ymd(2026, 1 + n % 12, 1 + n % 28)));
    (void)table->put(4, Value(static_cast<double>(n % 100000) / 10.0));
    // Each appended row ends with unlock before the next append.
    if (!table->unlock()) std::abort();
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ChangeTwoKeyFields(benchmark::State& state) {
  auto table = tables().open(state.range(0) == 1);
  std::mt19937 rng(3);
  for (auto _ : state) {
    // Picks a random record from 1 to kRows and locks it before changing two key fields. The new
    // code comes from 2·kRows to 3·kRows−1: for example, rng() % kRows = 5 gives code(2000005).
    if (!table->go_to(1 + rng() % kRows) || !table->lock_current()) std::abort();
    (void)table->put(2, Value(code(kRows * 2 + rng() % kRows)));
    (void)table->put(4, Value(static_cast<double>(rng() % 100000) / 10.0));
    if (!table->unlock()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_OpenClose(benchmark::State& state) {
  (void)tables();
  for (auto _ : state) {
    auto table = tables().open(state.range(0) == 1);
    if (!table->close()) std::abort();
  }
  state.SetItemsProcessed(state.iterations());
}

// Each benchmark runs arg 0 (local files) and then arg 1 (server).
BENCHMARK(BM_SeekExact)->ArgName("server")->Arg(0)->Arg(1);
BENCHMARK(BM_SkipInTagOrder)->ArgName("server")->Arg(0)->Arg(1);
BENCHMARK(BM_AppendWithFourTags)->ArgName("server")->Arg(0)->Arg(1);
BENCHMARK(BM_ChangeTwoKeyFields)->ArgName("server")->Arg(0)->Arg(1);
BENCHMARK(BM_OpenClose)->ArgName("server")->Arg(0)->Arg(1);

}  // namespace
}  // namespace data

BENCHMARK_MAIN();
