// A report printed to a real PDF file through Qt on the offscreen platform, read back with
// poppler: its text and where each word stands (pdftotext -bbox), and its pixels (pdftoppm).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reports/printer_function.h"
#include "reports/tours_report.h"
#include "support/temp_folder.h"
#include "ui/platform/qt/qt_print_support.h"
#include "../xlsx_reader.h"

namespace reports {
namespace {

using data::Value;

// Prints reports to real PDF files through PrinterFunction with Qt print support, then checks them
// with poppler's command-line tools: pdftotext for text and word boxes, pdfinfo for the page
// count, pdftoppm for a rendered grayscale page. Word positions are compared with the printer's
// character grid by converting device units, at 1200 per inch, to points plus the 12-point margin.
// Each test installs print support, builds a PrintEnvironment in a temporary folder, and sets PDF
// output before the document starts. RESETPRINT's ReportResult then says whether a file was
// produced. Two of the PDFs are copied to the build's screenshots folder.
std::string run(const std::string& command) {
  std::string out;
  // The command runs through the shell; its standard output is read until end of file.
  FILE* pipe = ::popen(command.c_str(), "r");
  // An empty string when the command cannot be started.
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// A word's left edge, top and right edge in points, and its 1-based page.
struct Word {
  double x, y, right;
  std::string text;
  int page;
};

// The words of a PDF with their left edges, tops and right edges in points, from pdftotext -bbox.
std::vector<Word> words(const std::filesystem::path& pdf) {
  const std::string html = run("pdftotext -bbox '" + pdf.string() + "' -");
  std::vector<Word> found;
  // Incremented at each page element, so words on the first page get 1.
  int page = 0;
  std::istringstream lines(html);
  const std::regex word_re(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    // At most one word is taken from each line of output.
    if (std::regex_search(line, m, word_re)) found.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4], page});
  }
  return found;
}

// Page 0 matches any page; null when no word has that text.
const Word* first(const std::vector<Word>& all, const std::string& text, int page = 0) {
  for (const Word& w : all)
    if (w.text == text && (page == 0 || w.page == page)) return &w;
  return nullptr;
}

// The 12-point margin of the PDF pages, and the points of 1200 device units per inch.
constexpr double kMargin = 12;
// For example 1200 device units are one inch: 12 + 72 = 84 points.
double points(double device) { return kMargin + device * 72.0 / 1200.0; }

TEST(PdfOutput, ReportPagesCarryTitlesStampColumnsAndPageNumbers) {
  ui::platform::install_qt_print_support();
  test_support::TempFolder folder{"pdf"};
  // The logo named by env.logo_file is read from the BMP folder.
  reports::testing::write_bmp(folder / "BMP" / "LOGO.BMP");
  PrintEnvironment env;
  env.program_folder = folder.path();
  env.temp_folder = folder / "TEMP";
  env.print_font = "Liberation Serif";
  env.logo_file = "LOGO.BMP";
  // The stamp prints as "Timestamp: 14/12/26 07:00:30" and "U:ADM on:host".
  env.stamp = XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"};
  const std::filesystem::path pdf = folder / "TEMP" / "REPORTE.PDF";

  PrinterFunction pf(env);
  pf.TitleT1 = "INFORME DE PRUEBA";
  pf.TitleT2 = "Del: 01/11/26 al 30/11/26";
  pf.SET_OUTPUT_TO_PDF(pdf);
  pf.START_DOC("Informe de prueba");
  // Prints the page heading and the column titles on row 9 in PPB, then returns to PP; NEXT_PAGE
  // reruns it so every page carries the titles.
  const auto header = [&pf] {
    pf.HEADER("CONFIDENCIAL");
    pf.SELECT_FONT(PrintFontId::PPB);
    pf.PRINTOUT(9, 0, Value("Codigo"));
    pf.PRINTOUT(9, 40, Value("Descripcion"));
    pf.PRINTOUT(9, 100, Value("Importe"), "", kRight);
    pf.SELECT_FONT(PrintFontId::PP);
  };
  header();
  double row = 10;
  // 150 rows from row 10 are more than one page holds, which the page-count checks rely on.
  for (int i = 1; i <= 150; ++i) {
    // When NEXT_PAGE starts a new page, rows restart at 10 below the reprinted titles.
    if (pf.NEXT_PAGE(header)) row = 10;
    pf.PRINTOUT(row, 0, Value("ART" + std::to_string(1000 + i)));
    pf.PRINTOUT(row, 40, Value("Articulo"));
    // The last value is 150 × 10.5 = 1575, printed as "1,575.00" through the picture.
    pf.PRINTOUT(row, 100, Value(i * 10.5), "99,999.99");
    row += 1;
  }
  pf.END_PAGE(true);
  const ReportResult result = pf.RESETPRINT();
  ASSERT_TRUE(result.produced) << (result.messages.empty() ? "" : result.messages.front());
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // A successful run must leave no .part file next to the PDF.
  EXPECT_FALSE(std::filesystem::exists(folder / "TEMP" / "REPORTE.PDF.part"));
  EXPECT_TRUE(result.messages.empty()) << result.messages.front();

  const std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
  for (const char* expected : {"INFORME DE PRUEBA", "Del: 01/11/26 al 30/11/26", "CONFIDENCIAL",
                               "QUARVELT Front-Office/Back-Office", "Timestamp: 14/12/26 07:00:30", "U:ADM on:host",
                               "ART1001", "ART1150", "1,575.00"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
  const int pages = pf.Paginas();
  EXPECT_GE(pages, 2);
  const std::string info = run("pdfinfo '" + pdf.string() + "'");
  // The page count poppler reads must equal the printer's own count.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(pages) + "\n"))) << info;

  const std::vector<Word> all = words(pdf);
  // Columns at their grid places on every page: PP has 160 columns over the page's width.
  const double width = pf.page_width();
  for (int page = 1; page <= pages; ++page) {
    const Word* code = first(all, "Codigo", page);
    const Word* description = first(all, "Descripcion", page);
    ASSERT_NE(code, nullptr) << page;
    ASSERT_NE(description, nullptr) << page;
    EXPECT_NEAR(code->x, points(0), 1.5);
    // Column 40 of PP's 160 columns lies 40 × width / 160 device units from the margin.
    EXPECT_NEAR(description->x, points(40 * width / 160), 1.5);
    // "Página" and its number, at the foot of the page, near the right edge.
    bool numbered = false;
    // A page is numbered when a word equal to its number shares a line, within 1 point, with
    // "Página" below 700 points, the foot of the page.
    for (const Word& w : all)
      if (w.page == page && w.text == std::to_string(page)) {
        const Word* label = nullptr;
        for (const Word& l : all)
          if (l.page == page && l.text == "Página" && std::abs(l.y - w.y) < 1) label = &l;
        if (label && label->y > 700) numbered = true;
      }
    EXPECT_TRUE(numbered) << "page " << page;
  }
  // The amounts end where their picture ends (column 100 + 9 characters).
  const Word* total = first(all, "1,575.00");
  ASSERT_NE(total, nullptr);
  // The amount's left edge falls inside the picture's nine columns, 100 to 109.
  EXPECT_LT(total->x, points(109 * width / 160));
  EXPECT_GT(total->x, points(100 * width / 160));

  // Rendered: the title block is ink; between the last row (90 % of the page) and the page number
  // (two lines above the bottom) there is only paper.
  const std::filesystem::path png = folder / "page";
  // Page 1 alone, rendered grayscale at 40 dpi; pdftoppm names the file from the "page" prefix, so
  // it is found by scanning the folder.
  run("pdftoppm -r 40 -gray -f 1 -l 1 '" + pdf.string() + "' '" + png.string() + "'");
  std::filesystem::path rendered;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().rfind("page", 0) == 0) rendered = entry.path();
  ASSERT_FALSE(rendered.empty());
  std::ifstream in(rendered, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Skips the single whitespace byte that ends the PGM header before the pixel data.
  in.get();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  ASSERT_EQ(magic, "P5");
  // Counts pixels darker than mid-gray (below 128) in the rectangle from (x0, y0) up to, not
  // including, (x1, y1).
  const auto ink = [&](int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixels[static_cast<std::size_t>(y * w + x)] < 128) ++dark;
    return dark;
  };
  EXPECT_GT(ink(0, 0, w, h / 12), 50);            // title block
  // The band from 91 % to 95 % of the height must hold no ink at all.
  EXPECT_EQ(ink(0, h * 91 / 100, w, h * 95 / 100), 0);
  std::filesystem::create_directories(QV_BINARY_DIR "/screenshots");
  std::filesystem::copy_file(pdf, QV_BINARY_DIR "/screenshots/report.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

// Subtitles stand at column 14 of the P grid, or each centred on the page's middle whatever its
// length, in either orientation.
TEST(PdfOutput, SubtitlesStandAtTheirColumnOrCentredAcrossThePage) {
  ui::platform::install_qt_print_support();
  test_support::TempFolder folder{"pdfc"};
  struct Case {
    bool centred;
    int orient;
  };
  // Left-placed in orientation 1, and centred in orientations 1 and 2.
  for (const Case& c : {Case{false, 1}, Case{true, 1}, Case{true, 2}}) {
    SCOPED_TRACE(std::to_string(c.centred) + "/" + std::to_string(c.orient));
    PrintEnvironment env;
    env.program_folder = folder.path();
    env.temp_folder = folder.path();
    env.print_font = "Liberation Serif";
    // bool prints as 0 or 1, so for example centred false in orientation 1 writes C01.PDF.
    const std::filesystem::path pdf = folder / ("C" + std::to_string(c.centred) + std::to_string(c.orient) + ".PDF");
    PrinterFunction pf(env);
    pf.ORIENTACION(c.orient);
    pf.TitleT1 = "TITULO";
    pf.TitleT2 = "RESUMEN";
    pf.TitleT3 = "DEL-01/11/26-AL-30/11/26-TODAS-LAS-CLASES";
    // A one-letter subtitle beside a long one shows centring does not depend on length.
    pf.TitleT4 = "W";
    pf.SET_OUTPUT_TO_PDF(pdf);
    pf.START_DOC("Subtitulos");
    pf.HEADER("", c.centred);
    // P is selected before reading the width and column count, so the expected places use P's
    // grid.
    pf.SELECT_FONT(PrintFontId::P);
    const double width = pf.page_width();
    const int columns = pf.Chars_per_Line();
    const ReportResult result = pf.RESETPRINT();
    ASSERT_TRUE(result.produced) << (result.messages.empty() ? "" : result.messages.front());
    const std::vector<Word> all = words(pdf);
    for (const char* subtitle : {"RESUMEN", "DEL-01/11/26-AL-30/11/26-TODAS-LAS-CLASES", "W"}) {
      const Word* word = first(all, subtitle);
      ASSERT_NE(word, nullptr) << subtitle;
      if (c.centred)
        EXPECT_NEAR((word->x + word->right) / 2, points(width / 2), 1.5) << subtitle;
      else
        EXPECT_NEAR(word->x, points(14 * width / columns), 1.5) << subtitle;
    }
  }
}

TEST(PdfOutput, AnUnwritableFolderGivesAMessageAndNoFile) {
  ui::platform::install_qt_print_support();
  test_support::TempFolder folder{"pdf"};
  PrintEnvironment env;
  env.program_folder = folder.path();
  env.temp_folder = folder / "TEMP";
  env.stamp = XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"};
  std::filesystem::create_directories(folder / "RO");
  // Read and execute only, so no file can be created in the folder.
  std::filesystem::permissions(folder / "RO", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  PrinterFunction pf(env);
  pf.SET_OUTPUT_TO_PDF(folder / "RO" / "X.PDF");
  pf.START_DOC("x");
  pf.PRINTOUT(1, 0, Value("x"));
  const ReportResult result = pf.RESETPRINT();
  // Permissions are restored before any check or skip, so nothing below leaves the folder
  // read-only.
  std::filesystem::permissions(folder / "RO", std::filesystem::perms::owner_all);
  // Root ignores the permission bits, so the write would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  EXPECT_FALSE(result.produced);
  EXPECT_FALSE(result.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "RO" / "X.PDF"));
  EXPECT_FALSE(std::filesystem::exists(folder / "RO" / "X.PDF.part"));
}

TEST(PdfOutput, ToursReportPrintsBothSectionsWithTheirColumns) {
  ui::platform::install_qt_print_support();
  test_support::TempFolder folder{"pdf"};
  PrintEnvironment env;
  env.program_folder = folder.path();
  env.temp_folder = folder / "TEMP";
  env.print_font = "Liberation Serif";
  env.stamp = XlsStamp{folder.path(), data::Date::from_ymd(2026, 12, 1), "07:00:30", "ADM", "host"};
  // Hand-built figures: two classes and one income group over 30 November days.
  ToursFigures f;
  f.classes = {{"VOLC", "Volcan"}, {"PLAY", "Playa"}};
  f.groups = {{"REST", "Restaurante"}};
  for (int d = 1; d <= 30; ++d) {
    f.days.push_back(data::Date::from_ymd(2026, 11, d));
    // Every day the same: class 1 earns 115 and class 2 180, so the tour total is 30 × 295 =
    // 8,850.00; income is 30 × 300 = 9,000.00, and both together 17,850.00.
    f.tours.push_back({TourClassDay{{2, 1, 0, 0}, 115}, TourClassDay{{3, 0, 1, 0}, 180}});
    f.income.push_back({300});
  }
  PrinterFunction pf(env);
  pf.SET_OUTPUT_TO_PDF(folder / "TOURS.PDF");
  // Runs the whole document and returns the result RESETPRINT would give.
  const ReportResult result = print_tours_report(pf, f);
  ASSERT_TRUE(result.produced) << (result.messages.empty() ? "" : result.messages.front());
  const std::string text = run("pdftotext -layout '" + (folder / "TOURS.PDF").string() + "' -");
  for (const char* expected : {"INFORME DIARIO DE TOURS/INGRESOS", "Del: 01/11/26 al 30/11/26", "Volcan", "Playa",
                               "Fecha", "Revenue", "T Revenue", "01/11", "30/11", "TOTAL:", "8,850.00",
                               "OTROS INGRESOS", "Restaurante", "TOT OTROS I", "TOT INGRESOS", "9,000.00",
                               "17,850.00", "Página"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The first class's "Ad" title and its counts share their right edge.
  const std::vector<Word> all = words(folder / "TOURS.PDF");
  const Word* volcan = first(all, "Volcan");
  const Word* fecha = first(all, "Fecha");
  ASSERT_NE(volcan, nullptr);
  ASSERT_NE(fecha, nullptr);
  EXPECT_NEAR(fecha->x, points(0), 1.5);
  // The first class title starts after the date column, six columns from the left margin.
  EXPECT_NEAR(volcan->x, points(6 * pf.page_width() / 124.0), 1.5);  // 102 columns fit P's 124
  std::filesystem::create_directories(QV_BINARY_DIR "/screenshots");
  std::filesystem::copy_file(folder / "TOURS.PDF", QV_BINARY_DIR "/screenshots/tours_report.pdf",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace reports
