/*
 * PrinterFunction lays report text out on a character grid and either draws it on device pages
 * (printer, PDF or preview) or turns it into workbook cells. The grid's columns and lines come
 * from the font table, with the lines scaled by Fac_Lines. The caller picks an output with a
 * SET_OUTPUT_TO_ call, then calls START_DOC, then the drawing calls, then RESETPRINT, which closes
 * the document and returns what was produced with the collected messages. In spreadsheet mode,
 * texts printed between BEGIN_HEADER and END_HEADER become the columns, and each later text goes
 * to the column whose heading starts at the same grid column. Failures are gathered by fail(), not
 * thrown.
 */
#include "reports/printer_function.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/number_format.h"
#include "base/text.h"
#include "reports/print_progress.h"
#include "startup/settings.h"

namespace reports {

namespace {

// Indexed by the numeric value of PrintFontId in font_grid, so the entries must stay in the enum's
// order.
constexpr std::array<FontGrid, 14> kFonts{{
    {13, false, 80, 103, 66, 51},   // N
    {13, true, 80, 103, 66, 51},    // NB
    {10, false, 96, 124, 66, 51},   // P
    {10, true, 96, 124, 66, 51},    // PB
    {7, false, 160, 207, 90, 69},   // PP
    {7, true, 160, 207, 90, 69},    // PPB
    {6, false, 200, 258, 100, 85},  // XP
    {6, true, 200, 258, 100, 77},   // XPB
    {9, false, 120, 156, 70, 60},   // S
    {9, true, 120, 156, 70, 60},    // SB
    {5, false, 220, 320, 140, 100}, // ZP
    {5, true, 220, 320, 140, 100},  // ZPB
    {14, true, 53, 68, 44, 33},     // BIG
    {20, true, 30, 40, 35, 30},     // HUG
}};

// Letter paper at 1200 units per inch: the grid of a document that has no device.
constexpr int kSheetWidth = 10200;
constexpr int kSheetHeight = 13200;

// Used by PRINTOUT to move a half row in spreadsheet mode to a row of its own.
bool is_fractional(double value) { return value != std::floor(value); }

// Hundredths of a second since midnight, local time.
long hundredths_since_midnight() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Hundredths within the current second, 0 to 99; e.g. 13:05:07.42 gives 47107 seconds × 100 + 42
  // = 4710742.
  const long centis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 10;
  return (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100L + centis;
}

// Keeps the last seven digits and pads them with leading zeros, so 4200 becomes "0004200"; a day
// holds fewer than 8,640,000 hundredths.
std::string seven_digits(long value) {
  std::string digits = std::to_string(value % 10000000);
  return std::string(7 - digits.size(), '0') + digits;
}

}  // namespace

const FontGrid& font_grid(PrintFontId font) { return kFonts[static_cast<std::size_t>(font)]; }

// The folders come from the stamp's program folder; the default print font stays unless the
// setting is non-blank.
PrintEnvironment PrintEnvironment::current() {
  const startup::Settings& settings = startup::settings();
  PrintEnvironment env;
  env.stamp = XlsStamp::current();
  env.program_folder = env.stamp.program_folder;
  env.temp_folder = env.program_folder / "TEMP";
  if (!data::ALLTRIM(settings.XPRINT_FONT).empty()) env.print_font = data::ALLTRIM(settings.XPRINT_FONT);
  env.logo_file = data::ALLTRIM(settings.XLOGOFILE);
  return env;
}

// Accepts digits with an optional leading '-' and any '.' or ',', and needs at least one digit:
// "-1,234.50" passes, while "-" and "12-3" do not.
bool is_number_text(const std::string& text) {
  const std::string t = data::ALLTRIM(text);
  bool digit = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '-') {
      if (i != 0) return false;
    } else if (c != '.' && c != ',') {
      return false;
    }
  }
  return digit;
}

// Right-aligned number texts become numbers. Other texts become dates when they have slashes at
// positions 2 and 5 and a length of 8 or 10; anything else stays text.
data::Value spreadsheet_value(const std::string& text, int align, int this_year) {
  const std::string t = data::ALLTRIM(text);
  if (align == kRight) {
    // A right-aligned text that is no number stays text rather than becoming 0.
    if (!is_number_text(t)) return data::Value(t);
    std::string plain;
    for (char c : t)
      if (c != ',') plain += c;
    // Commas are dropped as separators before strtod, and the value is rounded to two places:
    // "1,234.567" gives 1234.57.
    return data::Value(data::xbase_round(std::strtod(plain.c_str(), nullptr), 2));
  }
  if ((t.size() == 8 || t.size() == 10) && t[2] == '/' && t[5] == '/') {
    const data::Date parsed = data::CTOD(t);
    if (!parsed.is_blank()) {
      if (t.size() == 10) return data::Value(parsed);
      const int yy = std::atoi(t.substr(6, 2).c_str());
      // Centred dates take the same century rule as left-aligned ones.
      const int year = yy >= (this_year % 100) + 30 ? 1900 + yy : 2000 + yy;
      const data::Date date = data::Date::from_ymd(year, parsed.month(), parsed.day());
      if (!date.is_blank()) return data::Value(date);
    }
  }
  return data::Value(t);
}

// While the text holds '*' and the picture has a comma but no '*' of its own, the first comma
// becomes a '9' and the number is formatted again. For example, "9,999,999" turns into "99999,999"
// and then "99999999".
std::string format_number(double number, std::string picture) {
  std::string text = data::format_picture(number, picture);
  while (text.find('*') != std::string::npos && picture.find(',') != std::string::npos &&
         picture.find('*') == std::string::npos) {
    picture[picture.find(',')] = '9';
    text = data::format_picture(number, picture);
  }
  return text;
}

PrinterFunction::PrinterFunction(PrintEnvironment environment) : m_env(std::move(environment)) { set_grid(); }

// Aborts a job left open; RESETPRINT resets m_device after finishing, so a finished job is not
// aborted here.
PrinterFunction::~PrinterFunction() {
  if (m_device) m_device->abort();
}

void PrinterFunction::SET_OUTPUT_TO_XLS(const std::string& name) {
  m_output = ReportOutput::Spreadsheet;
  fName_XLS = name;
}

void PrinterFunction::SET_OUTPUT_TO_PDF(const std::filesystem::path& file) {
  m_output = ReportOutput::Pdf;
  m_pdf_file = file;
}

void PrinterFunction::SET_OUTPUT_TO_PRINTER(const std::string& printer, int copies) {
  m_output = ReportOutput::Printer;
  m_printer = printer;
  m_copies = std::max(1, copies);
}

void PrinterFunction::SET_OUTPUT_TO_PREVIEW() { m_output = ReportOutput::Preview; }

void PrinterFunction::fail(const std::string& message) { m_messages.push_back(message); }

// Orient 2 selects the landscape figures. The line count is scaled by Fac_Lines and kept at least
// 1, e.g. 66 lines × 1.5 give 99. m_smallest only grows, holding the largest line count set so
// far.
void PrinterFunction::set_grid() {
  const FontGrid& grid = font_grid(m_font);
  const bool landscape = Orient == 2;
  m_chars = landscape ? grid.columns_landscape : grid.columns_portrait;
  const int lines = landscape ? grid.lines_landscape : grid.lines_portrait;
  m_lines = std::max(1, static_cast<int>(std::lround(lines * Fac_Lines)));
  m_smallest = std::max(m_smallest, m_lines);
}

void PrinterFunction::SELECT_FONT(PrintFontId font) {
  m_font = font;
  set_grid();
}

void PrinterFunction::START_DOC(const std::string& document, bool show_progress) {
  // Any previous progress box is closed first; a new one is made only when a window system and an
  // owner were given.
  m_progress.reset();
  if (m_ws && m_owner) m_progress = std::make_unique<PrintProgress>(*m_ws, m_owner, document, show_progress);
  m_document = document;
  m_started = true;
  m_can_print = true;
  // The grid is set again so that changes to Orient or Fac_Lines since the last font choice take
  // effect.
  set_grid();
  // Spreadsheet output opens no device; END_HEADER makes the workbook instead.
  if (m_output == ReportOutput::Spreadsheet) return;
  ui::platform::PrintSupport* support = ui::platform::print_support();
  const std::string refused = "No se pudo iniciar el Trabajo de Impresión.\rRevise que la impresora esté encendida y "
                              "su cola de impresión sin errores.\rDocumento: " + document;
  if (!support) {
    m_can_print = false;
    fail(refused);
    return;
  }
  ui::platform::PrintJob job;
  job.landscape = Orient == 2;
  job.copies = m_copies;
  job.document = document;
  switch (m_output) {
    case ReportOutput::Pdf: {
      job.target = ui::platform::PrintJob::Target::Pdf;
      std::error_code ec;
      std::filesystem::create_directories(m_pdf_file.parent_path(), ec);
      // Written under a working name; only a complete file takes the final one.
      m_pdf_part = m_pdf_file;
      m_pdf_part += ".part";
      job.file = m_pdf_part;
      break;
    }
    case ReportOutput::Preview:
      if (!support->can_preview()) {
        m_can_print = false;
        fail("La vista preliminar no está disponible sin pantalla.\rDocumento: " + document);
        return;
      }
      job.target = ui::platform::PrintJob::Target::Preview;
      job.preview_title = TitleT1;
      break;
    default: {
      job.target = ui::platform::PrintJob::Target::Printer;
      job.printer = m_printer;
      // An unnamed printer counts as found when a default printer exists. A named one is looked
      // for up to six times, 500 ms apart, so the search takes about 2.5 s at most.
      bool found = m_printer.empty() ? !support->default_printer().empty() : false;
      for (int attempt = 0; attempt < 6 && !found; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const std::string& name : support->printers())
          if (name == m_printer) found = true;
      }
      if (!found) {
        m_can_print = false;
        fail(refused);
        return;
      }
      break;
    }
  }
  std::string error;
  // Only printer jobs are retried, six times with 500 ms pauses; PDF and preview jobs get one
  // attempt.
  for (int attempt = 0; attempt < 6 && !m_device; ++attempt) {
    if (attempt && job.target == ui::platform::PrintJob::Target::Printer)
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    m_device = support->open(job, error);
    if (job.target != ui::platform::PrintJob::Target::Printer) break;
  }
  if (!m_device) {
    m_can_print = false;
    fail(refused + (error.empty() ? "" : "\r" + error));
    return;
  }
  m_width = m_device->page_width();
  m_height = m_device->page_height();
}

// Tries begin_page up to five times; the page is counted and marked open even after a failure,
// which is only named in the messages. Drawing restarts at p_Offset × page height, e.g. 0.05 ×
// 6600 = 330.
void PrinterFunction::start_page() {
  bool ok = false;
  for (int attempt = 0; attempt < 5 && !ok; ++attempt) ok = m_device->begin_page();
  if (!ok) fail("ERROR: StartPage Error: " + m_device->error());
  ++m_pages;
  if (m_progress) m_progress->page(m_pages);
  m_page_open = true;
  m_ypos = static_cast<long>(p_Offset * m_height);
  m_prow = 0;
  m_pcol = 0;
}

// Pages are opened lazily by the first drawing call, never in spreadsheet mode or without a
// device.
void PrinterFunction::ensure_page() {
  if (m_output == ReportOutput::Spreadsheet || !m_device || m_page_open) return;
  start_page();
}

ui::platform::PrintFont PrinterFunction::device_font() const {
  const FontGrid& grid = font_grid(m_font);
  return ui::platform::PrintFont{m_env.print_font, grid.points, grid.bold};
}

// Scales a grid column to device units: with width 8000 and 80 columns, column 40 is at 4000.
int PrinterFunction::device_x(double column) const {
  return static_cast<int>(column * m_width / m_chars);
}

// Moves relative to the last row printed, not to the page top. With height 6600 and 66 lines,
// going from row 3 to row 5 adds 200; a lower row number moves up.
void PrinterFunction::move_to(double row) {
  m_ypos += static_cast<long>((row - m_prow) * m_height / m_lines);
}

// The page number is drawn bold, right-aligned to the grid's last column, two lines above the page
// bottom; e.g. height 6600 and 66 lines put it at y 6400.
void PrinterFunction::finish_page(bool page_number) {
  if (!m_page_open) return;
  if (page_number) {
    const PrintFontId saved = m_font;
    const double prow = m_prow;
    const long ypos = m_ypos;
    const std::string text = "Página " + data::format_picture(m_pages, "9,999");
    const ui::platform::PrintFont font{m_env.print_font, font_grid(m_font).points, true};
    const int y = m_height - 2 * m_height / m_lines;
    const int right = device_x(m_chars);
    m_device->text(right - m_device->text_width(font, text), y, font, text);
    m_font = saved;
    m_prow = prow;
    m_ypos = ypos;
  }
  if (!m_device->end_page()) fail("ERROR: EndPage Error: " + m_device->error());
  m_page_open = false;
}

// The page is full once the vertical position reaches 90 % of page height × factor; spreadsheets
// never break pages.
bool PrinterFunction::XNEXT_PAGE(double factor) const {
  if (m_output == ReportOutput::Spreadsheet) return false;
  return m_ypos >= 0.9 * m_height * factor;
}

bool PrinterFunction::NEXT_PAGE(const std::function<void()>& header, bool page_number, double factor) {
  // Returns false without a device, without an open page or when the page is not full. Otherwise
  // it ends the page, starts the next one and calls header to redraw the page heading.
  if (!m_device || !m_page_open || !XNEXT_PAGE(factor)) return false;
  finish_page(page_number);
  start_page();
  if (header) header();
  return true;
}

void PrinterFunction::END_PAGE(bool page_number) {
  if (m_device) finish_page(page_number);
}

PrinterFunction& PrinterFunction::PRINTOUT(double row, double column, const data::Value& value,
                                           const std::string& picture, std::optional<int> align, bool background,
                                           const std::string& marker) {
  (void)background;
  const bool sheet = m_output == ReportOutput::Spreadsheet;
  // A fractional row is rounded and moved one row below in the sheet: 4.5 becomes 6 and 4.4
  // becomes 5.
  if (sheet && is_fractional(row)) row = std::round(row) + 1;

  std::string text;
  int alignment = kLeft;
  int picture_length = 0;
  // Numbers use format_number and align right by default. A text with an explicit alignment is
  // kept as given. Anything else becomes a date through DTOC, stays plain text when there is no
  // picture, or takes TRANSFORM's output; it aligns left by default.
  if (value.is_number()) {
    text = format_number(value.number(), picture);
    alignment = align.value_or(kRight);
    picture_length = static_cast<int>(data::LEN(text));
  } else if (value.is_text() && align) {
    text = value.text();
    alignment = *align;
    picture_length = static_cast<int>(data::LEN(text));
  } else {
    text = value.is_date() ? data::DTOC(value.date())
                           : (picture.empty() && value.is_text() ? value.text() : data::TRANSFORM(value, picture));
    alignment = align.value_or(kLeft);
    picture_length = static_cast<int>(data::LEN(text));
  }
  // The marker replaces the last character that is not a space or '*', together with its UTF-8
  // continuation bytes: "12.50  " with "#" gives "12.5#  ".
  if (!marker.empty() && !sheet) {
    for (std::size_t i = text.size(); i-- > 0;) {
      if (text[i] != ' ' && text[i] != '*' && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        text.replace(i, end - i, marker);
        break;
      }
    }
  }

  // Header texts are kept sorted by column; a text at a column already in use goes after the
  // existing ones. A widest of -1 means no data has reached that column yet.
  if (m_in_header && sheet) {
    HeaderEntry entry{static_cast<int>(std::lround(row)), column, text, alignment,
                      static_cast<int>(data::LEN(text)), -1};
    auto at = std::find_if(m_headers.begin(), m_headers.end(),
                           [&](const HeaderEntry& e) { return e.column > column; });
    m_headers.insert(at, std::move(entry));
    return *this;
  }
  if (sheet) {
    // Blank texts write no cell, yet the current position still moves.
    if (!data::ALLTRIM(text).empty()) export_cell(row, column, text);
    m_prow = row;
    m_pcol = column + data::LEN(text);
    return *this;
  }
  place_text(row, column, text, alignment, picture_length, font_grid(m_font).bold);
  return *this;
}

// PRINTOUT passes the text's LEN as picture_length. Right alignment ends the text at column +
// length, and centring puts its middle at column + length / 2.
void PrinterFunction::place_text(double row, double column, const std::string& text, int align, int picture_length,
                                 bool bold_font) {
  (void)bold_font;
  ensure_page();
  move_to(row);
  if (m_device && m_page_open) {
    const ui::platform::PrintFont font = device_font();
    int x = device_x(column);
    if (align == kRight) {
      x = device_x(column + picture_length) - m_device->text_width(font, text);
    } else if (align == kCentre) {
      x = device_x(column + picture_length / 2.0) - m_device->text_width(font, text) / 2;
    }
    m_device->text(x, static_cast<int>(m_ypos), font, text);
  }
  m_prow = row;
  m_pcol = column + static_cast<double>(data::LEN(text));
}

void PrinterFunction::export_cell(double row, double column, const std::string& text) {
  if (!m_xls) return;
  const HeaderEntry* found = nullptr;
  // The last header entry at exactly this column is taken; a text at a column where no heading
  // starts is dropped.
  for (const HeaderEntry& entry : m_headers)
    if (entry.column == column) found = &entry;
  if (!found) return;
  int rank = 0;
  for (const HeaderEntry& entry : m_headers) {
    if (entry.line == found->line) ++rank;
    if (&entry == found) break;
  }
  HeaderEntry& target = const_cast<HeaderEntry&>(*found);
  const std::string trimmed = data::ALLTRIM(text);
  // The widest trimmed text is kept for the column widths that RESETPRINT sets.
  target.widest = std::max(target.widest, static_cast<int>(data::LEN(trimmed)));
  const bool bold = font_grid(m_font).bold;
  const int xls_row = static_cast<int>(std::lround(row));
  // A cell equal to its heading is written with the true flag that END_HEADER passes for headings,
  // instead of being converted by spreadsheet_value.
  if (data::ALLTRIM(target.text) == trimmed) {
    m_xls->XLSWRITE(xls_row, rank, data::Value(trimmed), true, bold ? 1 : 0);
    return;
  }
  m_xls->XLSWRITE(xls_row, rank, spreadsheet_value(text, target.align, m_env.stamp.date.year()), false,
                  bold ? 1 : 0);
}

void PrinterFunction::BEGIN_HEADER() { m_in_header = true; }

void PrinterFunction::END_HEADER() {
  m_in_header = false;
  if (m_output != ReportOutput::Spreadsheet || m_headers.empty()) return;
  int smallest = m_headers.front().line;
  for (const HeaderEntry& entry : m_headers) smallest = std::min(smallest, entry.line);
  // Only the first call makes the workbook; later calls at most renumber the lines.
  if (m_header_written && smallest == 1) return;
  for (HeaderEntry& entry : m_headers) entry.line = entry.line - smallest + 1;
  if (m_header_written) return;
  m_header_written = true;

  EXP_Dir = m_env.temp_folder;
  std::error_code ec;
  std::filesystem::create_directories(EXP_Dir, ec);
  // The file name is "T" plus seven digits from the time of day, counted up until neither the .XLS
  // name nor its .XLSX form exists in the temporary folder.
  long stamp = hundredths_since_midnight();
  for (;; ++stamp) {
    EXP_Name = "T" + seven_digits(stamp) + ".XLS";
    if (!std::filesystem::exists(EXP_Dir / EXP_Name) && !std::filesystem::exists(EXP_Dir / (EXP_Name + "X"))) break;
  }
  // A sheet name holds at most 31 characters.
  m_xls = XLS_GENERATOR::NEW(&m_caller, EXP_Dir, EXP_Name, data::LEFT(TitleT1, 31));
  std::map<int, int> position;
  for (const HeaderEntry& entry : m_headers) {
    const int column = ++position[entry.line];
    m_xls->XLSWRITE(entry.line, column, data::Value(entry.text), true, 1);
  }
}

// Draws across the row on the current page. The pen width is resolution / 150, at least 1, so 600
// dots per inch give 4.
void PrinterFunction::SUBRAYA(double row, double column_from, double column_to) {
  if (m_output == ReportOutput::Spreadsheet) return;
  ensure_page();
  move_to(row);
  if (m_device && m_page_open)
    m_device->line(device_x(column_from), static_cast<int>(m_ypos), device_x(column_to), static_cast<int>(m_ypos),
                   std::max(1, m_device->resolution() / 150));
  m_prow = row;
}

void PrinterFunction::CUADRO(double row_from, double column_from, double row_to, double column_to) {
  if (m_output == ReportOutput::Spreadsheet) return;
  ensure_page();
  move_to(row_from);
  if (m_device && m_page_open) {
    // The box's height is the row span in grid lines. It is filled with the fixed shade 255, where
    // TCUADRO draws unfilled with Shade_Factor.
    const long bottom = m_ypos + static_cast<long>((row_to - row_from) * m_height / m_lines);
    m_device->rectangle(device_x(column_from), static_cast<int>(m_ypos), device_x(column_to),
                        static_cast<int>(bottom), 255, true);
  }
  m_prow = row_from;
}

void PrinterFunction::TCUADRO(double row_from, double column_from, double row_to, double column_to, int xls_row) {
  // In a spreadsheet only a positive xls_row is recorded, for XLS_TCUADRO.
  if (m_output == ReportOutput::Spreadsheet) {
    if (xls_row > 0) m_caller.XLS_TCUADRO.push_back(xls_row);
    return;
  }
  ensure_page();
  move_to(row_from);
  if (m_device && m_page_open) {
    const long bottom = m_ypos + static_cast<long>((row_to - row_from) * m_height / m_lines);
    m_device->rectangle(device_x(column_from), static_cast<int>(m_ypos), device_x(column_to),
                        static_cast<int>(bottom), Shade_Factor, false);
  }
  m_prow = row_from;
}

void PrinterFunction::PRINT_VLINE(double column, double row_from, double row_to) {
  if (m_output == ReportOutput::Spreadsheet) return;
  ensure_page();
  move_to(row_from);
  if (m_device && m_page_open) {
    const long bottom = m_ypos + static_cast<long>((row_to - row_from) * m_height / m_lines);
    m_device->line(device_x(column), static_cast<int>(m_ypos), device_x(column), static_cast<int>(bottom),
                   std::max(1, m_device->resolution() / 150));
  }
  m_prow = row_from;
}

void PrinterFunction::HEADER(const std::string& box_text, bool centred) {
  if (m_output == ReportOutput::Spreadsheet) return;
  ensure_page();
  const PrintFontId saved = m_font;
  // The logo comes from the program folder's BMP folder and fills 20/160 of the page width and
  // 17/160 of its height at the top-left corner; e.g. width 8000 gives 1000.
  if (m_device && m_page_open && !m_env.logo_file.empty()) {
    const std::filesystem::path logo = m_env.program_folder / "BMP" / m_env.logo_file;
    if (!m_device->image(logo, 0, 0, m_width * 20 / 160, m_height * 17 / 160))
      fail("No se encontró el logo: " + logo.string());
  }
  // A non-blank box text is centred in a shaded box at the right, running from 120/160 of the
  // width to a fortieth short of the edge, in font PB.
  if (m_device && m_page_open && !data::ALLTRIM(box_text).empty()) {
    SELECT_FONT(PrintFontId::PB);
    const int left = m_width * 120 / 160, right = m_width - m_width / 40;
    const int top = static_cast<int>(m_ypos) + m_height / 66, bottom = top + 2 * m_height / 66;
    m_device->rectangle(left, top, right, bottom, Shade_Factor, true);
    const ui::platform::PrintFont font = device_font();
    m_device->text((left + right - m_device->text_width(font, box_text)) / 2, top + m_height / 132, font, box_text);
  }
  SELECT_FONT(PrintFontId::BIG);
  PRINTOUT(1, 7.75, data::Value(TitleT1));
  SELECT_FONT(PrintFontId::P);
  const std::array<const std::string*, 4> subtitles{&TitleT2, &TitleT3, &TitleT4, &TitleT5};
  const std::array<double, 4> rows{2.5, 3.4, 4.3, 5.2};
  for (std::size_t i = 0; i < subtitles.size(); ++i) {
    const std::string& text = *subtitles[i];
    if (centred) {
      // Centred on the page's middle column, measured in the font's own widths.
      const double length = static_cast<double>(data::LEN(text));
      // The start is (m_chars - length) / 2 in font P, so with kCentre the middle lands on m_chars
      // / 2. For example, 96 columns and 20 characters start at 38 and centre on 48.
      PRINTOUT(rows[i], (m_chars - length) / 2, data::Value(text), "", kCentre);
    } else {
      PRINTOUT(rows[i], 14, data::Value(text));
    }
  }
  SELECT_FONT(PrintFontId::XP);
  SUBRAYA(6.4, 0, m_chars);
  std::string stamp = "QUARVELT Front-Office/Back-Office";
  if (noStamp != 1)
    stamp += "   Timestamp: " + data::DTOC(m_env.stamp.date) + " " + m_env.stamp.time + "  U:" + m_env.stamp.user +
             " on:" + m_env.stamp.computer;
  PRINTOUT(6.8, 29.5, data::Value(stamp));
  SELECT_FONT(saved);
}

// Closes the document for whichever output START_DOC opened and returns the file made, if any. The
// messages include everything collected since construction, as m_messages is never cleared.
ReportResult PrinterFunction::RESETPRINT() {
  m_progress.reset();
  ReportResult result;
  if (m_output == ReportOutput::Spreadsheet) {
    if (!m_xls) {
      fail("Error generando Archivo XLS.  Reporte posiblemente sin datos?");
    } else {
      std::map<int, double> widths;
      std::map<int, int> position;
      std::vector<HeaderColumn> columns;
      for (const HeaderEntry& entry : m_headers) {
        const int column = ++position[entry.line];
        // A column's width is the widest of its headings and data over all heading lines; a
        // heading that got no data counts with its own length.
        const double width = entry.widest >= 0 ? std::max(entry.widest, entry.length) : entry.length;
        widths[column] = std::max(widths[column], width);
        if (entry.line == 1 || columns.size() < static_cast<std::size_t>(column))
          columns.resize(std::max(columns.size(), static_cast<std::size_t>(column)));
        columns[static_cast<std::size_t>(column - 1)].column = column - 1;
        columns[static_cast<std::size_t>(column - 1)].received_data |= entry.widest >= 0;
      }
      for (const auto& [column, width] : widths) m_xls->XLSCOLSIZE(column, width);
      m_caller.X_HEADER = columns;
      // The workbook is saved under fName_XLS, or under the title when no name was set.
      const std::string name = !fName_XLS.empty() ? fName_XLS : TitleT1;
      auto saved = m_xls->XLSCLOSE(XlsHeader{TitleT1, TitleT2, TitleT3, TitleT4, m_env.logo_file}, name,
                                   OpenAfterSave::No, 0, m_env.stamp);
      for (const std::string& warning : m_xls->warnings()) fail(warning);
      if (saved) {
        result.produced = true;
        result.file = EXP_Dir / *saved;
      } else {
        fail("Error generando Archivo XLS: " + saved.error().text);
      }
      m_xls.reset();
    }
  } else if (m_device) {
    if (m_page_open) finish_page(false);
    if (!m_can_print) {
      m_device->abort();
    } else if (m_device->finish()) {
      result.produced = true;
      if (m_output == ReportOutput::Pdf) {
        std::error_code ec;
        // On a failed rename the part file is removed and the result reports nothing produced.
        std::filesystem::rename(m_pdf_part, m_pdf_file, ec);
        if (ec) {
          std::filesystem::remove(m_pdf_part, ec);
          fail("Error escribiendo el archivo PDF: " + m_pdf_file.string());
          result.produced = false;
        } else {
          result.file = m_pdf_file;
        }
      }
    } else {
      fail("Error terminando el documento: " + m_device->error());
      std::error_code ec;
      if (m_output == ReportOutput::Pdf) std::filesystem::remove(m_pdf_part, ec);
    }
    m_device.reset();
  }
  result.messages = m_messages;
  return result;
}

}  // namespace reports
