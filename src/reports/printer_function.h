#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "base/value.h"
#include "reports/xls_generator.h"
#include "ui/platform/print_device.h"
#include "ui/platform/window_system.h"

namespace reports {

// The fonts of the report grid. Each sets how many columns and lines a page holds.
enum class PrintFontId { N, NB, P, PB, PP, PPB, XP, XPB, S, SB, ZP, ZPB, BIG, HUG };

struct FontGrid {
  double points;
  bool bold;
  int columns_portrait, columns_landscape;
  int lines_portrait, lines_landscape;
};
const FontGrid& font_grid(PrintFontId font);

// Text alignment on the grid.
enum Align { kLeft = 0, kCentre = 1, kRight = 2 };

// One header text captured for the spreadsheet columns.
struct HeaderEntry {
  int line = 0;       // header line (1, 2, … once the first header ends in spreadsheet mode)
  double column = 0;  // grid column
  std::string text;
  int align = kLeft;
  int length = 0;   // characters
  int widest = -1;  // longest exported value; −1 while the column received none
};

// The four outputs of a document.
enum class ReportOutput { Printer, Preview, Spreadsheet, Pdf };

// Where a finished document is and what went wrong on the way. `messages` are the texts an
// operator would see, in order (headless they go to the log).
struct ReportResult {
  bool produced = false;
  std::filesystem::path file;  // the spreadsheet or PDF written (empty for printer and preview)
  std::vector<std::string> messages;
};

// What the engine reads from the program: the program folder (TEMP/, BMP/), the print font, the
// logo, the stamp's date, time, user and computer. PrintEnvironment::current() reads the program's
// settings and clock.
struct PrintEnvironment {
  std::filesystem::path program_folder;
  std::filesystem::path temp_folder;  // where spreadsheets and PDF files are made
  std::string print_font = "Times New Roman";
  std::string logo_file;  // name in BMP/ (empty: no logo)
  XlsStamp stamp;
  static PrintEnvironment current();
};

class PrintProgress;

// PRINTERFUNCTION: a report written as text on a character grid (row, column, value, picture,
// alignment) and sent to the printer, the preview, a spreadsheet or a PDF file. Rows and columns
// may be fractional. Device drawing goes through the window system's printing seam.
class PrinterFunction {
 public:
  explicit PrinterFunction(PrintEnvironment environment = PrintEnvironment::current());
  ~PrinterFunction();
  PrinterFunction(const PrinterFunction&) = delete;
  PrinterFunction& operator=(const PrinterFunction&) = delete;

  // Report values.
  int Orient = 1;  // 1 portrait, 2 landscape
  std::string TitleT1 = "QUARVELT", TitleT2, TitleT3, TitleT4, TitleT5;
  double Fac_Lines = 1;
  double p_Offset = 0;
  int noStamp = 0;
  int Shade_Factor = 240;

  // Choosing the output (before START_DOC).
  void SET_OUTPUT_TO_XLS(const std::string& name);            // automatic spreadsheet
  void SET_OUTPUT_TO_PDF(const std::filesystem::path& file);  // a PDF file
  void SET_OUTPUT_TO_PRINTER(const std::string& printer, int copies = 1);
  void SET_OUTPUT_TO_PREVIEW();
  ReportOutput output() const { return m_output; }
  void ORIENTACION(int orient) { Orient = orient == 2 ? 2 : 1; }

  // The desktop window the report belongs to. While a document is produced (START_DOC to
  // RESETPRINT) the window is disabled and, unless START_DOC is told otherwise, a progress box names
  // the document and the page being drawn. Without an owner (the server) neither happens.
  // Requires: the window system outlives the report.
  void set_owner(ui::platform::WindowSystem& ws, ui::platform::Handle owner) {
    m_ws = &ws;
    m_owner = owner;
  }
  void START_DOC(const std::string& document, bool show_progress = true);
  void SELECT_FONT(PrintFontId font);

  // Places a value. `align` given: that alignment; a text then gets as many "X" as it is long as
  // its picture. `marker` (not in spreadsheets) replaces the text's last character that is neither
  // a blank nor "*".
  PrinterFunction& PRINTOUT(double row, double column, const data::Value& value,
                            const std::string& picture = "", std::optional<int> align = {},
                            bool background = false, const std::string& marker = "");
  // Lines and boxes (nothing in spreadsheets, except that TCUADRO with a row marks it boxed and bold).
  void SUBRAYA(double row, double column_from, double column_to);
  void CUADRO(double row_from, double column_from, double row_to, double column_to);
  void TCUADRO(double row_from, double column_from, double row_to, double column_to, int xls_row = 0);
  void PRINT_VLINE(double column, double row_from, double row_to);

  // The title block: logo, shaded box with `box_text`, titles, stamp, underline.
  void HEADER(const std::string& box_text = "", bool centred = false);
  void BEGIN_HEADER();
  void END_HEADER();

  // Whether the page is full (YPos at 90 % of the page height × factor); when it is, the page is
  // finished (with its number when asked), a new one is started and `header` runs again.
  bool NEXT_PAGE(const std::function<void()>& header, bool page_number = true, double factor = 1);
  bool XNEXT_PAGE(double factor = 1) const;
  void END_PAGE(bool page_number = true);

  // Finishes the document in its mode.
  ReportResult RESETPRINT();

  // State, for reports and tests.
  int Chars_per_Line() const { return m_chars; }
  int Lines_per_Page() const { return m_lines; }
  double PRow() const { return m_prow; }
  double PCol() const { return m_pcol; }
  long YPos() const { return m_ypos; }
  int Paginas() const { return m_pages; }
  int Smallest() const { return m_smallest; }
  const std::vector<HeaderEntry>& X_Header() const { return m_headers; }
  const std::vector<std::string>& messages() const { return m_messages; }
  bool Can_Print() const { return m_can_print; }
  const PrintEnvironment& environment() const { return m_env; }
  // The page size the grid is laid on (device units): the device's, or 8.5 × 11 inches at 1200 dpi
  // when none is open (spreadsheets).
  int page_width() const { return m_width; }
  int page_height() const { return m_height; }

 private:
  void start_page();
  void finish_page(bool page_number);
  void ensure_page();
  void place_text(double row, double column, const std::string& text, int align, int picture_length,
                  bool bold_font);
  void export_cell(double row, double column, const std::string& text);
  int device_x(double column) const;
  void move_to(double row);
  ui::platform::PrintFont device_font() const;
  void fail(const std::string& message);
  void set_grid();

  PrintEnvironment m_env;
  ReportOutput m_output = ReportOutput::Printer;
  std::string m_printer;
  int m_copies = 1;
  std::filesystem::path m_pdf_file;
  std::filesystem::path m_pdf_part;
  std::string fName_XLS;
  std::string m_document;

  PrintFontId m_font = PrintFontId::N;
  int m_chars = 80, m_lines = 66;
  int m_width = 10200, m_height = 13200;
  double m_prow = 0, m_pcol = 0;
  long m_ypos = 0;
  int m_pages = 0;
  int m_smallest = 0;
  bool m_page_open = false;
  bool m_started = false;
  bool m_can_print = true;
  bool m_in_header = false;
  bool m_header_written = false;

  std::vector<HeaderEntry> m_headers;
  std::vector<int> m_tcuadro;
  XlsCaller m_caller;
  std::unique_ptr<XLS_GENERATOR> m_xls;
  std::filesystem::path EXP_Dir;
  std::string EXP_Name;
  std::vector<std::string> m_messages;
  std::unique_ptr<ui::platform::PrintDevice> m_device;
  ui::platform::WindowSystem* m_ws = nullptr;  // Not owned; null without an owner window.
  ui::platform::Handle m_owner = 0;
  std::unique_ptr<PrintProgress> m_progress;  // While a document is produced on a desktop.
};

// The spreadsheet conversion of one exported text, by its column's alignment: right-aligned number
// texts become numbers (rounded to 2 decimals), left-aligned and centred "dd/mm/yy" texts become
// dates (two-digit years: 19yy from the current year's two digits + 30 on, else 20yy), anything
// else stays text. `this_year` is the current year.
data::Value spreadsheet_value(const std::string& text, int align, int this_year);
// Whether `text` (trimmed) is made of digits, ".", "," and at most one "-", in first place.
bool is_number_text(const std::string& text);
// A number through a picture; while it overflows ("*") and the picture has a "," and no "*", the
// first "," becomes "9".
std::string format_number(double number, std::string picture);

}  // namespace reports
