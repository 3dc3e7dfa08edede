// The report engine: the character grid and where it puts things on a page, the value rules of
// PRINTOUT, pages and page numbers, the title block, the header capture and the spreadsheet
// conversion (the spreadsheet read back with openpyxl), and the failures a report can meet.
#include "reports/printer_function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_print_device.h"
#include "support/temp_folder.h"
#include "xlsx_reader.h"

namespace reports {
namespace {

using data::Value;
using testing::DrawnText;
using testing::RecordingSupport;
using testing::ScopedSupport;

// The temporary folder is a TEMP subfolder, where the failure test expects no spreadsheet to be
// left. The stamp is fixed, so its text reads 14/12/26 07:00:30 with user ADM on host.
PrintEnvironment environment(const std::filesystem::path& folder) {
  PrintEnvironment env;
  env.program_folder = folder;
  env.temp_folder = folder / "TEMP";
  env.print_font = "Liberation Serif";
  env.stamp = XlsStamp{folder, data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"};
  return env;
}

// Splits a read_xlsx line on tabs. Every tab starts a new part, so an empty line gives one empty
// part and two tabs in a row give an empty part between them. For the last part find returns npos,
// and substr takes the rest of the line.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

class PrinterFunctionTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder{"pf"};
  RecordingSupport support;
  ScopedSupport installed{&support};

  // Returns the first drawn text equal to the whole string, or null. Callers dereference the
  // result directly when the text is sure to be there.
  const DrawnText* find(const std::string& text) const {
    for (const DrawnText& drawn : support.drawing.texts)
      if (drawn.text == text) return &drawn;
    return nullptr;
  }
};

// No document is started, so only the grid is computed. Line counts scale with Fac_Lines while
// columns do not: P has 66 lines at factor 1 and 132 at 2, and N has 66 at 1 and 33 at 0.5.
TEST(PrintFontGrid, EachFontSetsColumnsAndLinesByOrientationAndLineFactor) {
  struct Case {
    PrintFontId font;
    int orient;
    double fac_lines;
    int columns, lines;
  };
  const Case kCases[] = {
      {PrintFontId::N, 1, 1, 80, 66},    {PrintFontId::NB, 2, 1, 103, 51},  {PrintFontId::P, 1, 1, 96, 66},
      {PrintFontId::PB, 2, 1, 124, 51},  {PrintFontId::PP, 1, 1, 160, 90},  {PrintFontId::PPB, 2, 1, 207, 69},
      {PrintFontId::XP, 1, 1, 200, 100}, {PrintFontId::XP, 2, 1, 258, 85}, {PrintFontId::XPB, 2, 1, 258, 77},
      {PrintFontId::S, 1, 1, 120, 70},   {PrintFontId::SB, 2, 1, 156, 60},  {PrintFontId::ZP, 1, 1, 220, 140},
      {PrintFontId::ZPB, 2, 1, 320, 100}, {PrintFontId::BIG, 1, 1, 53, 44}, {PrintFontId::BIG, 2, 1, 68, 33},
      {PrintFontId::HUG, 1, 1, 30, 35},  {PrintFontId::HUG, 2, 1, 40, 30},  {PrintFontId::P, 1, 2, 96, 132},
      {PrintFontId::N, 1, 0.5, 80, 33},
  };
  for (const Case& c : kCases) {
    PrinterFunction pf(environment("/nonexistent"));
    pf.ORIENTACION(c.orient);
    pf.Fac_Lines = c.fac_lines;
    pf.SELECT_FONT(c.font);
    EXPECT_EQ(pf.Chars_per_Line(), c.columns) << static_cast<int>(c.font) << " orient " << c.orient;
    EXPECT_EQ(pf.Lines_per_Page(), c.lines) << static_cast<int>(c.font) << " orient " << c.orient;
  }
  // Bold belongs to the font entry: XP is not bold, while XPB is.
  EXPECT_TRUE(font_grid(PrintFontId::BIG).bold);
  EXPECT_FALSE(font_grid(PrintFontId::XP).bold);
  EXPECT_TRUE(font_grid(PrintFontId::XPB).bold);
}

TEST_F(PrinterFunctionTest, PrintoutPlacesTextOnTheGridByAlignmentAndPicture) {
  // Font P on a 9600 × 13200 page: a column is 100 units, a line 200; a character is 10 units wide.
  struct Case {
    const char* name;
    double row, column;
    Value value;
    std::string picture;
    std::optional<int> align;
    std::string marker;
    std::string drawn;
    int x, y;
    double pcol;
  };
  // Worked through: column 10 is x 1000 and row 3 is y 600. A right-aligned number ends where its
  // picture ends, so 1,234.50 under an eight-character picture ends at column 18 (x 1800) and
  // starts 80 units earlier, at 1720. A number that does not fit its five-character picture is
  // drawn unformatted or as asterisks and still ends at column 15 (1450 + 50). Right-aligned ABC
  // at column 0 ends at column 3, so 300 - 30 = 270. Centred AB spans columns 10 to 12 around
  // 1100, and half of its 20 units back gives 1090.
  const Case kCases[] = {
      {"text left", 3, 10, Value("ABC"), "", {}, "", "ABC", 1000, 600, 13},
      {"fractional row", 2.5, 10, Value("ABC"), "", {}, "", "ABC", 1000, 500, 13},
      {"number right-aligned to its picture", 3, 10, Value(1234.5), "9,999.99", {}, "", "1,234.50", 1720, 600, 18},
      {"number widened when it overflows", 3, 10, Value(12345.0), "9,999", {}, "", "12345", 1450, 600, 15},
      {"number wider than any picture", 3, 10, Value(1234567.0), "9,999", {}, "", "*****", 1450, 600, 15},
      {"number left when asked", 3, 10, Value(5.0), "99", kLeft, "", " 5", 1000, 600, 12},
      {"text right-aligned by its length", 1, 0, Value("ABC"), "", kRight, "", "ABC", 270, 200, 3},
      {"text centred", 1, 10, Value("AB"), "", kCentre, "", "AB", 1090, 200, 12},
      {"marker on the last printed character", 1, 0, Value("TOTAL **"), "", {}, "<", "TOTA< **", 0, 200, 8},
      {"date as dd/mm/yy", 1, 0, Value(data::Date::from_ymd(2026, 2, 1)), "", {}, "", "01/02/26", 0, 200, 8},
  };
  for (const Case& c : kCases) {
    // The drawing is shared by every device the support opens, so it is cleared before each case.
    support.drawing = {};
    PrinterFunction pf(environment(folder.path()));
    pf.SET_OUTPUT_TO_PDF(folder / "x.pdf");
    pf.START_DOC("prueba");
    pf.SELECT_FONT(PrintFontId::P);
    pf.PRINTOUT(c.row, c.column, c.value, c.picture, c.align, false, c.marker);
    ASSERT_EQ(support.drawing.texts.size(), 1u) << c.name;
    const DrawnText& t = support.drawing.texts.front();
    EXPECT_EQ(t.text, c.drawn) << c.name;
    EXPECT_EQ(t.x, c.x) << c.name;
    EXPECT_EQ(t.y, c.y) << c.name;
    // PRow is the row asked for, fractional rows included, and PCol is the column just after the
    // drawn field. In the marker case the L of TOTAL is the character that becomes <.
    EXPECT_EQ(pf.PRow(), c.row) << c.name;
    EXPECT_EQ(pf.PCol(), c.pcol) << c.name;
  }
}

TEST_F(PrinterFunctionTest, RowsMoveRelativeToTheLastRowInWholeDeviceUnits) {
  PrinterFunction pf(environment(folder.path()));
  pf.SET_OUTPUT_TO_PDF(folder / "x.pdf");
  pf.START_DOC("prueba");
  pf.SELECT_FONT(PrintFontId::PP);  // 90 lines: 146.67 units a line
  pf.PRINTOUT(3, 0, Value("a"));    // 440
  pf.PRINTOUT(1, 0, Value("b"));    // back up 293 (not 293.33)
  pf.SELECT_FONT(PrintFontId::P);   // 66 lines: 200 a line
  pf.PRINTOUT(2, 0, Value("c"));    // one line of the new font further down
  // Each move is taken from the previous row, in whole device units of the current font. From row
  // 3 at 440, two PP lines up is 293.33, cut to 293, which leaves 147. One P line down then adds
  // 200 to reach 347, not the 400 that row 2 of P would be if counted from the top.
  EXPECT_EQ(find("a")->y, 440);
  EXPECT_EQ(find("b")->y, 147);
  EXPECT_EQ(find("c")->y, 347);
}

TEST_F(PrinterFunctionTest, PagesBreakAtNinetyPercentWithNumbersAndTheHeaderAgain) {
  PrinterFunction pf(environment(folder.path()));
  pf.SET_OUTPUT_TO_PDF(folder / "x.pdf");
  pf.START_DOC("prueba");
  pf.SELECT_FONT(PrintFontId::P);
  const auto header = [&pf] { pf.PRINTOUT(1, 0, Value("CABECERA")); };
  header();
  double row = 2;
  for (int i = 0; i < 100; ++i) {
    // NEXT_PAGE returns true when it has started a new page and replayed the header callback, so
    // the loop restarts its rows at 2.
    if (pf.NEXT_PAGE(header)) row = 2;
    pf.PRINTOUT(row++, 0, Value("Linea " + std::to_string(i)));
  }
  // END_PAGE closes the last page, which also gets its number, so two pages give two numbers.
  pf.END_PAGE(true);
  const ReportResult result = pf.RESETPRINT();
  EXPECT_TRUE(result.produced);
  // 90 % of 13200 is 11880: the page is full once row 60 (12000) is printed.
  EXPECT_EQ(pf.Paginas(), 2);
  EXPECT_EQ(support.drawing.pages_begun, 2);
  EXPECT_EQ(support.drawing.pages_ended, 2);
  // Linea 58 is printed at row 60, y 12000, which is past 11880, so the next page check breaks the
  // page. Linea 59 then opens page 2 at row 2, after the header at row 1.
  EXPECT_EQ(find("Linea 58")->page, 1);
  EXPECT_EQ(find("Linea 59")->page, 2);
  EXPECT_EQ(find("Linea 59")->y, 400);
  std::vector<DrawnText> numbers, headers;
  for (const DrawnText& t : support.drawing.texts) {
    if (t.text.rfind("Página", 0) == 0) numbers.push_back(t);
    if (t.text == "CABECERA") headers.push_back(t);
  }
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0].text, "Página     1");
  EXPECT_EQ(numbers[1].text, "Página     2");
  EXPECT_TRUE(numbers[0].bold);
  // Two lines above the bottom, ending at the right edge of the grid.
  EXPECT_EQ(numbers[0].y, 13200 - 400);
  // "Página     1" is 12 characters, 120 units wide on the recording device.
  EXPECT_EQ(numbers[0].x + 120, 9600);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[1].page, 2);
  EXPECT_EQ(headers[1].y, 200);
}

TEST_F(PrinterFunctionTest, TitleBlockPlacesTitlesStampAndUnderline) {
  struct Case {
    int no_stamp;
    std::string stamp;
  };
  const Case kCases[] = {
      {0, "QUARVELT Front-Office/Back-Office   Timestamp: 14/12/26 07:00:30  U:ADM on:host"},
      {1, "QUARVELT Front-Office/Back-Office"},
  };
  for (const Case& c : kCases) {
    support.drawing = {};
    PrinterFunction pf(environment(folder.path()));
    pf.TitleT1 = "INFORME";
    pf.TitleT2 = "Del: 01/11/26 al 30/11/26";
    // noStamp 1 keeps only the product line and drops the timestamp, user and host.
    pf.noStamp = c.no_stamp;
    pf.SET_OUTPUT_TO_PDF(folder / "x.pdf");
    pf.START_DOC("prueba");
    pf.SELECT_FONT(PrintFontId::PP);
    pf.HEADER();
    // The title is placed on BIG's grid even though PP is selected. A BIG column is 9600 / 53,
    // about 181.13 units, so column 7.75 is 1403.8, cut to 1403, and a BIG line is 13200 / 44 =
    // 300. The stamp uses XP, whose columns are 48 units, so 29.5 columns make 1416.
    const DrawnText* title = find("INFORME");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 1403);  // column 7.75 of BIG's 53
    EXPECT_EQ(title->y, 300);                       // row 1 of BIG's 44 lines
    EXPECT_TRUE(title->bold);
    const DrawnText* subtitle = find("Del: 01/11/26 al 30/11/26");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->x, 1400);  // column 14 of P
    EXPECT_EQ(subtitle->y, 600);
    const DrawnText* stamp = find(c.stamp);
    ASSERT_NE(stamp, nullptr) << c.stamp;
    EXPECT_EQ(stamp->x, 1416);  // column 29.5 of XP's 200
    // Exactly one rule is drawn, from x 0 to the full 9600 width, starting above the stamp's text.
    ASSERT_EQ(support.drawing.lines.size(), 1u);
    EXPECT_EQ(support.drawing.lines[0][1], 0);
    EXPECT_EQ(support.drawing.lines[0][3], 9600);
    EXPECT_LT(support.drawing.lines[0][2], stamp->y);
    // The caller's font is back.
    EXPECT_EQ(pf.Chars_per_Line(), 160);
  }
}

TEST(SpreadsheetValue, ConversionFollowsTheColumnsAlignment) {
  struct Case {
    std::string text;
    int align;
    Value expected;
  };
  // The reference year is 2026. Under right alignment the text is read as a number, with spaces
  // and thousands commas ignored, rounded to two places (-12.345 gives -12.35), and a minus sign
  // anywhere but first leaves it as text. Under left or centre alignment, dd/mm/yy and dd/mm/yyyy
  // become dates, a two-digit year up to 55 counting as 20xx and from 56 as 19xx. An impossible
  // day, other separators, a blank date (trimmed to "/  /") or bare digits stay text.
  const Case kCases[] = {
      {"   1,234.50", kRight, Value(1234.5)},
      {"-12.345", kRight, Value(-12.35)},
      {"1-2", kRight, Value("1-2")},  // a "-" not in first place: no number
      {"N/D", kRight, Value("N/D")},  // no number text stays text
      {"01/02/95", kLeft, Value(data::Date::from_ymd(1995, 2, 1))},
      {"01/02/40", kLeft, Value(data::Date::from_ymd(2040, 2, 1))},
      {"01/02/56", kLeft, Value(data::Date::from_ymd(1956, 2, 1))},  // 26 + 30
      {"01/02/55", kLeft, Value(data::Date::from_ymd(2055, 2, 1))},
      {"01/02/95", kCentre, Value(data::Date::from_ymd(1995, 2, 1))},
      {"15/03/2024", kLeft, Value(data::Date::from_ymd(2024, 3, 15))},
      {"31/02/26", kLeft, Value("31/02/26")},
      {"  /  /  ", kLeft, Value("/  /")},
      {"01-02-95", kLeft, Value("01-02-95")},
      {"1234", kLeft, Value("1234")},
  };
  for (const Case& c : kCases) {
    const Value got = spreadsheet_value(c.text, c.align, 2026);
    ASSERT_EQ(got.kind(), c.expected.kind()) << c.text;
    if (got.is_number()) EXPECT_DOUBLE_EQ(got.number(), c.expected.number()) << c.text;
    if (got.is_date()) EXPECT_EQ(got.date(), c.expected.date()) << c.text;
    if (got.is_text()) EXPECT_EQ(got.text(), c.expected.text()) << c.text;
  }
}

TEST_F(PrinterFunctionTest, SpreadsheetTakesTheHeaderColumnsAndConvertsTheBody) {
  PrinterFunction pf(environment(folder.path()));
  pf.TitleT1 = "PRUEBA";
  pf.SET_OUTPUT_TO_XLS("PRUEBA AUTO");
  pf.START_DOC("prueba");
  pf.SELECT_FONT(PrintFontId::PP);
  pf.HEADER();  // not in a spreadsheet
  pf.BEGIN_HEADER();
  pf.PRINTOUT(5, 60, Value("Importe"), "", kRight);
  pf.PRINTOUT(5, 0, Value("Codigo"));
  pf.PRINTOUT(5, 30, Value("Fecha"));
  pf.END_HEADER();
  // HEADER draws nothing for a spreadsheet. The header texts are given out of column order and
  // come back sorted: Codigo at 0, Fecha at 30 and Importe at 60 become spreadsheet columns A, B
  // and C.
  ASSERT_EQ(pf.X_Header().size(), 3u);
  EXPECT_EQ(pf.X_Header()[0].text, "Codigo");  // kept ordered by grid column
  EXPECT_EQ(pf.X_Header()[2].line, 1);         // header lines start at 1
  // Body cells are matched to header columns by grid column. Fecha's left-aligned 01/02/95 becomes
  // a date, the number under Importe stays a number, and a cell whose column has no header text is
  // dropped.
  pf.PRINTOUT(6, 0, Value("A-1"));
  pf.PRINTOUT(6, 30, Value("01/02/95"));
  pf.PRINTOUT(6, 45, Value("fuera"));  // no header text at 45: not exported
  pf.PRINTOUT(6, 60, Value(1234.5), "9,999.99");
  pf.PRINTOUT(7, 30, Value("01/02/40"));
  pf.PRINTOUT(7.5, 0, Value("Fraccion"));  // rounded, plus one: row 9
  pf.SELECT_FONT(PrintFontId::PPB);
  pf.PRINTOUT(10, 0, Value("Codigo"));  // a header text again: boxed
  pf.PRINTOUT(11, 60, Value(99.0), "9,999.99");
  const ReportResult result = pf.RESETPRINT();
  ASSERT_TRUE(result.produced) << (result.messages.empty() ? "" : result.messages.front());
  // The file is named from SET_OUTPUT_TO_XLS, with an upper-case XLSX extension.
  EXPECT_EQ(result.file.filename(), "PRUEBA AUTO.XLSX");
  const auto cells = testing::read_xlsx(result.file);
  struct Case {
    const char* place;
    std::string value;
    std::string bold;
  };
  // Spreadsheet row 1 is the sheet's row 10.
  const Case kCases[] = {
      {"PRUEBA!A10", "'Codigo'", "True"},
      {"PRUEBA!B10", "'Fecha'", "True"},
      {"PRUEBA!C10", "'Importe'", "True"},
      {"PRUEBA!A15", "'A-1'", "False"},
      {"PRUEBA!B15", "datetime.datetime(1995, 2, 1, 0, 0)", "False"},
      {"PRUEBA!C15", "1234.5", "False"},
      {"PRUEBA!B16", "datetime.datetime(2040, 2, 1, 0, 0)", "False"},
      {"PRUEBA!A18", "'Fraccion'", "False"},
      {"PRUEBA!A19", "'Codigo'", "True"},
      {"PRUEBA!C20", "99", "True"},
  };
  // Print row n lands at sheet row n + 9: row 6 at 15, row 7.5 at 18 and row 10 at 19. The reader
  // returns text quoted, and cells written while PPB is selected come out bold.
  for (const Case& c : kCases) {
    ASSERT_TRUE(cells.count(c.place)) << c.place;
    // Part 0 is the value, part 4 the bold flag and part 7 the bottom border.
    const auto parts = split(cells.at(c.place));
    EXPECT_EQ(parts[0], c.value) << c.place;
    EXPECT_EQ(parts[4], c.bold) << c.place;
  }
  EXPECT_EQ(split(cells.at("PRUEBA!A10"))[7], "thin");  // header texts boxed
  EXPECT_EQ(split(cells.at("PRUEBA!A19"))[7], "thin");
  // No cell of any sheet may contain the dropped text.
  for (const auto& [place, line] : cells) EXPECT_EQ(line.find("fuera"), std::string::npos) << place;
  // Widths: the longest exported text or the title, whichever is larger.
  EXPECT_EQ(cells.at("PRUEBA!width:A"), "8.71094");   // "Fraccion"
  EXPECT_EQ(cells.at("PRUEBA!width:B"), "8.71094");   // "01/02/95"
  EXPECT_EQ(cells.at("PRUEBA!width:C"), "8.71094");   // "1,234.50"
  // Nothing drawn: a spreadsheet opens no device.
  EXPECT_TRUE(support.drawing.texts.empty());
}

TEST_F(PrinterFunctionTest, SpreadsheetHeaderOfTwoLinesRanksColumnsWithinTheirLine) {
  PrinterFunction pf(environment(folder.path()));
  pf.TitleT1 = "DOS";
  pf.SET_OUTPUT_TO_XLS("DOS");
  pf.START_DOC("prueba");
  pf.BEGIN_HEADER();
  pf.PRINTOUT(8, 6, Value("CLASE A"));
  pf.PRINTOUT(8, 45, Value("CLASE B"));
  pf.PRINTOUT(9, 0, Value("Fecha"));
  pf.PRINTOUT(9, 6, Value("    Ad"), "", kRight);
  pf.PRINTOUT(9, 12, Value("    Ni"), "", kRight);
  pf.PRINTOUT(9, 45, Value("    Ad"), "", kRight);
  pf.END_HEADER();
  pf.PRINTOUT(10, 0, Value("01/11"));
  pf.PRINTOUT(10, 6, Value(3.0), "99,999");
  pf.PRINTOUT(10, 12, Value(4.0), "99,999");
  pf.PRINTOUT(10, 45, Value(5.0), "99,999");
  const ReportResult result = pf.RESETPRINT();
  ASSERT_TRUE(result.produced);
  const auto cells = testing::read_xlsx(result.file);
  // Header texts are ranked within their own line. CLASE A and CLASE B, at columns 6 and 45, are A
  // and B on sheet row 10, while the second line's four texts fill A to D on row 11. The body at
  // print row 10 (sheet row 19) follows the second line's ranks, so column 45 is D, not B; 01/11
  // is no full date and stays text.
  const std::pair<const char*, const char*> kCases[] = {
      {"DOS!A10", "'CLASE A'"}, {"DOS!B10", "'CLASE B'"}, {"DOS!A11", "'Fecha'"},
      {"DOS!B11", "'    Ad'"},  {"DOS!A19", "'01/11'"},  {"DOS!B19", "3"},
      {"DOS!C19", "4"},         {"DOS!D19", "5"},
  };
  for (const auto& [place, value] : kCases) {
    ASSERT_TRUE(cells.count(place)) << place;
    EXPECT_EQ(split(cells.at(place))[0], value) << place;
  }
}

TEST_F(PrinterFunctionTest, FailuresSayWhyAndLeaveNothingBehind) {
  {  // A report with no rows: no spreadsheet.
    PrinterFunction pf(environment(folder.path()));
    pf.SET_OUTPUT_TO_XLS("VACIO");
    pf.START_DOC("vacio");
    const ReportResult result = pf.RESETPRINT();
    EXPECT_FALSE(result.produced);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0], "Error generando Archivo XLS.  Reporte posiblemente sin datos?");
    // TEMP is where this environment puts spreadsheets, and the refused report leaves nothing
    // there.
    EXPECT_FALSE(std::filesystem::exists(folder / "TEMP" / "VACIO.XLSX"));
  }
  {  // A printer that is not installed: nothing printed.
    PrinterFunction pf(environment(folder.path()));
    // NO EXISTE is not among the support's installed printers, which list only COCINA.
    pf.SET_OUTPUT_TO_PRINTER("NO EXISTE");
    pf.START_DOC("Comanda 1");
    pf.PRINTOUT(1, 0, Value("x"));
    const ReportResult result = pf.RESETPRINT();
    EXPECT_FALSE(result.produced);
    // The failure message starts with fixed text and names the document, Can_Print is false
    // afterwards, and nothing reaches the recording device.
    EXPECT_FALSE(pf.Can_Print());
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages[0].rfind("No se pudo iniciar el Trabajo de Impresión.", 0), 0u);
    EXPECT_NE(result.messages[0].find("Comanda 1"), std::string::npos);
    EXPECT_TRUE(support.drawing.texts.empty());
  }
  {  // No printing support at all (a build without the desktop libraries).
    // Installs no support inside the fixture's own. On leaving the block, its destructor puts the
    // recording support back for the next case.
    ScopedSupport none(nullptr);
    PrinterFunction pf(environment(folder.path()));
    pf.SET_OUTPUT_TO_PDF(folder / "sin.pdf");
    pf.START_DOC("sin");
    pf.PRINTOUT(1, 0, Value("x"));
    EXPECT_FALSE(pf.RESETPRINT().produced);
    // With no support there is no recording device to write the file when the document finishes.
    EXPECT_FALSE(std::filesystem::exists(folder / "sin.pdf"));
  }
  {  // A missing logo leaves the picture out and says so.
    PrintEnvironment env = environment(folder.path());
    // The recording device's image call fails for a missing file, so the report is still produced,
    // but its first message names the logo.
    env.logo_file = "NOLOGO.BMP";
    PrinterFunction pf(env);
    pf.SET_OUTPUT_TO_PDF(folder / "logo.pdf");
    pf.START_DOC("logo");
    pf.HEADER();
    const ReportResult result = pf.RESETPRINT();
    EXPECT_TRUE(result.produced);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_NE(result.messages[0].find("NOLOGO.BMP"), std::string::npos);
  }
}

}  // namespace
}  // namespace reports
