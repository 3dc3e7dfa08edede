// The report engine: 1,000,000 cells placed into a spreadsheet (1,000 rows of 1,000 columns under a
// one-line header, converted by the column rules and saved), and 1,000 pages drawn into a PDF file
// through Qt on the offscreen platform. Each reports its time and the process's peak resident memory
// (peak_rss_mb, from getrusage) after the run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "reports/printer_function.h"
#if QV_BENCH_PDF
#include "ui/platform/qt/qt_print_support.h"
#endif

namespace {

// On Linux ru_maxrss is in kilobytes, so dividing by 1,024 gives megabytes. It is the peak of the
// whole process, not of one benchmark.
double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

reports::PrintEnvironment environment(const std::filesystem::path& folder) {
  reports::PrintEnvironment env;
  env.program_folder = folder;
  env.temp_folder = folder / "TEMP";
  env.print_font = "Liberation Serif";
  // The stamp uses a fixed date and time, so every run stamps the same values.
  env.stamp = reports::XlsStamp{folder, data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "bench"};
  return env;
}

// mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder. Failure aborts
// the benchmark.
std::filesystem::path bench_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "report_bench_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void BM_MillionCellsToSpreadsheet(benchmark::State& state) {
  const std::filesystem::path folder = bench_folder();
  constexpr int kColumns = 1000, kRows = 1000;
  for (auto _ : state) {
    reports::PrinterFunction pf(environment(folder));
    pf.TitleT1 = "BENCH";
    pf.SET_OUTPUT_TO_XLS("BENCH");
    pf.START_DOC("bench");
    pf.BEGIN_HEADER();
    for (int c = 0; c < kColumns; ++c)
      pf.PRINTOUT(1, c * 10.0, data::Value("C" + std::to_string(c)), "", c % 2 ? reports::kRight : reports::kLeft);
    pf.END_HEADER();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        if (c % 2)
          pf.PRINTOUT(r + 2, c * 10.0, data::Value(r * 1.5 + c), "9,999,999.99");
        else
          pf.PRINTOUT(r + 2, c * 10.0, data::Value("01/02/95"));
      }
    const reports::ReportResult result = pf.RESETPRINT();
    if (!result.produced) state.SkipWithError("no spreadsheet");
    // The spreadsheet is deleted after each iteration so files do not pile up in the folder.
    std::filesystem::remove(result.file);
  }
  // kIsIterationInvariantRate multiplies the 1,000,000 cells by the iteration count before
  // dividing by the time.
  state.counters["cells_per_s"] =
      benchmark::Counter(static_cast<double>(kColumns) * kRows, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_mb"] = peak_rss_mb();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MillionCellsToSpreadsheet)->Unit(benchmark::kSecond)->Iterations(1);

#if QV_BENCH_PDF
void BM_ThousandPagesToPdf(benchmark::State& state) {
  ui::platform::install_qt_print_support();
  const std::filesystem::path folder = bench_folder();
  constexpr int kPages = 1000;
  std::uintmax_t size = 0;
  for (auto _ : state) {
    reports::PrinterFunction pf(environment(folder));
    pf.TitleT1 = "BENCH";
    pf.SET_OUTPUT_TO_PDF(folder / "BENCH.PDF");
    pf.START_DOC("bench");
    const auto header = [&pf] {
      pf.HEADER();
      pf.SELECT_FONT(reports::PrintFontId::PPB);
      pf.PRINTOUT(8, 0, data::Value("Codigo"));
      pf.PRINTOUT(8, 40, data::Value("Descripcion"));
      pf.PRINTOUT(8, 100, data::Value("Importe"), "", reports::kRight);
      pf.SELECT_FONT(reports::PrintFontId::PP);
    };
    header();
    double row = 9;
    int line = 0;
    for (;;) {
      // When XNEXT_PAGE returns true, the loop stops if Paginas has reached kPages. Otherwise it
      // starts a new page through NEXT_PAGE with the header and resets row to 9.
      if (pf.XNEXT_PAGE()) {
        if (pf.Paginas() >= kPages) break;
        pf.NEXT_PAGE(header);
        row = 9;
      }
      // Item numbers start at 1 and amounts at 1.25, rising by 1.25 per line.
      pf.PRINTOUT(row, 0, data::Value("ART" + std::to_string(++line)));
      pf.PRINTOUT(row, 40, data::Value("Articulo de prueba"));
      pf.PRINTOUT(row, 100, data::Value(line * 1.25), "99,999.99");
      row += 1;
    }
    // Closes the last page before RESETPRINT produces the file.
    pf.END_PAGE(true);
    const reports::ReportResult result = pf.RESETPRINT();
    if (!result.produced) state.SkipWithError("no PDF");
    size = std::filesystem::file_size(result.file);
    state.counters["pages"] = pf.Paginas();
  }
  // The file size in bytes divided by 1,048,576 gives megabytes.
  state.counters["pdf_mb"] = static_cast<double>(size) / (1024.0 * 1024.0);
  state.counters["peak_rss_mb"] = peak_rss_mb();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ThousandPagesToPdf)->Unit(benchmark::kSecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
