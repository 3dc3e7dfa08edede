/*
 * Buffers a spreadsheet in memory and writes it as an XLSX file through libxlsxwriter.
 * XLS_GENERATOR keeps a list of sheets, each holding cells keyed by zero-based row and column with
 * a style, column widths and an optional logo. XLSWRITE, XLSCOLSIZE and the sheet methods only
 * edit that list; new cells go to the sheet current() returns. XLSCLOSE adds the header block and
 * timestamp, settles a file name, and calls save, which builds the formats in the order the Style
 * values index and turns every sheet into a worksheet in one pass. A failed save removes the file
 * it started.
 */
#include "reports/xls_generator.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <fstream>
#include <system_error>

#include "base/text.h"
#include "startup/clock_globals.h"
#include "startup/settings.h"

namespace reports {

namespace {

// The first row of data: rows 0-7 hold the header block and the timestamp.
constexpr int kYOffset = 8;
// Zero-based rows of the title, followed by three subtitle lines, and of the timestamp, all above
// the data.
constexpr int kTitleRow = 3;
constexpr int kStampRow = 7;
// The logo's place and size in pixels.
constexpr int kLogoWidth = 120;
constexpr int kLogoHeight = 105;

// One font of a format; in kFonts each even entry is plain and the next odd entry is the same face
// and size in bold, which save relies on when it picks fonts by index.
struct FontSpec {
  const char* name;
  double size;
  bool bold;
};

struct WorkbookDeleter {
  void operator()(lxw_workbook* book) const {
    // Only a workbook that was never closed reaches here: closing frees it. Writing it to a file
    // the caller removes again is the library's one way to free it.
    if (book) workbook_close(book);
  }
};

// Copies text with each character found in chars turned into '-', e.g. clean_sheet_name("Caja
// 1/2") gives "Caja 1-2".
std::string replace_chars(std::string_view text, std::string_view chars) {
  std::string out(text);
  for (char& c : out) {
    if (chars.find(c) != std::string_view::npos) c = '-';
  }
  return out;
}

std::string computer_name() {
  std::array<char, 256> name{};
  // Passing one byte less than the zero-filled buffer keeps a terminating zero even when a long
  // name is cut; a failing call yields an empty name in the stamp.
  if (::gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
}

// Pixel size of a BMP or PNG picture, read from its header; nothing for other files.
std::optional<std::pair<int, int>> picture_size(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 26> head{};
  // Files shorter than 26 bytes, or unreadable ones, give nothing.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
  // BMP stores width and height as signed little-endian values at offsets 18 and 22; a negative
  // height marks a top-down picture, so its magnitude is the size.
  if (head[0] == 'B' && head[1] == 'M') {
    const auto le32 = [&](int at) {
      return static_cast<std::int32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                       static_cast<std::uint32_t>(head[at + 3]) << 24);
    };
    const int width = le32(18), height = le32(22);
    return std::make_pair(width, height < 0 ? -height : height);
  }
  // PNG stores width and height big-endian in the IHDR chunk at offsets 16 and 20.
  if (head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') {
    const auto be32 = [&](int at) {
      return static_cast<int>(static_cast<std::uint32_t>(head[at]) << 24 | head[at + 1] << 16 |
                              head[at + 2] << 8 | head[at + 3]);
    };
    return std::make_pair(be32(16), be32(20));
  }
  return std::nullopt;
}

// The serial day number spreadsheets store for a date (day 1 is 1 January 1900, counting the
// 29 February 1900 that old spreadsheets believe in).
double serial_of(const data::Date& date) {
  // Example: 1 March 1900 is 61 days after 30 December 1899, the serial spreadsheets give it; 1
  // January 2024 gives 45292.
  return static_cast<double>(date - data::Date::from_ymd(1899, 12, 30));
}

}  // namespace

// File names lose the characters #$%&! and sheet names also lose :\./ .
std::string clean_file_name(std::string_view name) { return replace_chars(name, "#$%&!"); }

std::string clean_sheet_name(std::string_view name) { return replace_chars(name, "#$%&!:\\./"); }

XlsStamp XlsStamp::current() {
  const startup::Settings& settings = startup::settings();
  return XlsStamp{settings.program_folder.root(), startup::XDATE(), startup::XTIME(), settings.XUSER_ABREVIA,
                  computer_name()};
}

std::unique_ptr<XLS_GENERATOR> XLS_GENERATOR::NEW(const XlsCaller* obj, std::filesystem::path folder,
                                                  std::string filename,
                                                  std::optional<std::string> sheetname) {
  // A missing name gives "HOJA 1", while a given name that trims to nothing gives "Hoja 1"; either
  // is then cleaned.
  std::string sheet = sheetname ? *sheetname : "HOJA 1";
  if (data::ALLTRIM(sheet).empty()) sheet = "Hoja 1";
  return std::make_unique<XLS_GENERATOR>(Key{}, obj, std::move(folder), clean_file_name(filename),
                                         clean_sheet_name(sheet));
}

XLS_GENERATOR::XLS_GENERATOR(const Key&, const XlsCaller* obj, std::filesystem::path folder,
                             std::string filename, std::string sheetname)
    : m_obj(obj), m_dir(std::move(folder)), m_name(std::move(filename)) {
  // There is always at least one sheet: this one to begin with, and DEL_SHEET refuses to remove
  // the last.
  m_sheets.push_back(Sheet{std::move(sheetname), {}, {}, {}});
}

// The value's kind picks a block of four styles after Data1 (text 0, number 4, date 8); boxed and
// bold pick one within it: plain, bold, boxed, boxed bold. Example: a bold boxed number gets
// Data1+4+3. Values of any other kind write nothing.
void XLS_GENERATOR::XLSWRITE(int row, int col, const data::Value& value, bool boxed, int bold) {
  int offset = 0;
  Cell cell;
  if (value.is_text()) {
    cell.value = value.text();
  } else if (value.is_number()) {
    offset = 4;
    cell.value = value.number();
  } else if (value.is_date()) {
    offset = 8;
    // A blank date still takes the date style, as an empty cell.
    if (value.date().is_blank()) {
      cell.value = std::monostate{};
    } else {
      cell.value = serial_of(value.date());
    }
  } else {
    return;
  }
  // Rows listed in the caller's XLS_TCUADRO are always boxed and bold, whatever the arguments say.
  if (m_obj) {
    for (const int listed : m_obj->XLS_TCUADRO) {
      if (listed == row) {
        boxed = true;
        bold = 1;
      }
    }
  }
  const int variant = boxed ? (bold ? 4 : 3) : (bold ? 2 : 1);
  cell.style = static_cast<Style>(static_cast<int>(Style::Data1) + offset + variant - 1);
  // Caller rows are shifted down by m_y_offset and columns are one-based, so col 1 lands in sheet
  // column 0; places that fall before the sheet become warnings instead of cells.
  const int sheet_row = row + m_y_offset;
  const int sheet_col = col - 1;
  if (sheet_row < 0 || sheet_col < 0) {
    m_warnings.push_back("Celda fuera de la hoja: fila " + std::to_string(row) + ", columna " +
                         std::to_string(col));
    return;
  }
  // A later write to the same place replaces the earlier cell.
  current().cells[{sheet_row, sheet_col}] = std::move(cell);
}

void XLS_GENERATOR::XLSCOLSIZE(int col, double width) {
  // Widths are kept by zero-based column; col below 1 is ignored.
  if (col >= 1) current().widths[col - 1] = width;
}

// Sheet indices are one-based; an index valid_sheet rejects yields an empty name.
std::string XLS_GENERATOR::GET_SHEETNAME(int index) const {
  return valid_sheet(index) ? m_sheets[static_cast<std::size_t>(index - 1)].name : std::string();
}

void XLS_GENERATOR::CHANGESHEETNAME(int index, const std::string& name) {
  if (valid_sheet(index)) m_sheets[static_cast<std::size_t>(index - 1)].name = clean_sheet_name(name);
}

void XLS_GENERATOR::SET_ACTIVESHEET(int index) {
  if (valid_sheet(index)) m_active = index;
}

void XLS_GENERATOR::DEL_SHEET(int index) {
  if (!valid_sheet(index) || NUM_SHEETS() == 1) return;
  m_sheets.erase(m_sheets.begin() + (index - 1));
  // After a deletion the first sheet becomes active, since the old index may no longer exist.
  m_active = 1;
}

void XLS_GENERATOR::NEW_SHEET(const std::optional<XlsHeader>& header, const std::string& name,
                              const XlsStamp& stamp) {
  // The header goes onto the sheet being left, before the new one exists; with columns 0 the stamp
  // fills only its first cell unless the caller supplies X_HEADER.
  if (header && !data::ALLTRIM(header->title).empty()) WRITEHEADER(*header, 0, stamp);
  m_sheets.push_back(Sheet{clean_sheet_name(name), {}, {}, {}});
  // The new sheet, last in the list, becomes active.
  m_active = NUM_SHEETS();
}

void XLS_GENERATOR::WRITEHEADER(const XlsHeader& header, int columns, const XlsStamp& stamp) {
  Sheet& sheet = current();
  // A blank logo means no picture, title or subtitle lines; only the timestamp is written.
  if (!data::ALLTRIM(header.logo).empty()) {
    const std::string logo = data::ALLTRIM(header.logo);
    // Without a dot rfind gives npos and the whole name is the stem, so "LOGO.JPG" and "LOGO" both
    // look for BMP/LOGO.BMP in the program folder, matched without regard to case; the picture
    // goes at row 1, column 0.
    const std::string stem = logo.substr(0, logo.rfind('.'));
    sheet.logo = Picture{data::find_case_insensitive(stamp.program_folder, "BMP/" + stem + ".BMP"), 1, 0};
    // Title and subtitles share column 0 with the logo; the leading spaces move their text right
    // within that cell.
    sheet.cells[{kTitleRow, 0}] = Cell{std::string(14, ' ') + header.title, Style::Title2};
    const std::string* lines[] = {&header.line1, &header.line2, &header.line3};
    for (int i = 0; i < 3; ++i) {
      sheet.cells[{kTitleRow + 1 + i, 0}] = Cell{std::string(32, ' ') + *lines[i], Style::SubTitle2};
    }
  }
  const std::string text = "QUARVELT Front-Office/Back-Office   Timestamp: " + data::DTOC(stamp.date) + " " +
                           stamp.time + "  U:" + stamp.user + " on:" + stamp.computer;
  // With a caller-supplied column list, the stamp text goes to the first listed column and
  // bordered blanks to the other columns that received data; an empty list writes no stamp at all.
  if (m_obj && m_obj->X_HEADER) {
    const std::vector<HeaderColumn>& list = *m_obj->X_HEADER;
    if (list.empty()) return;
    const HeaderColumn& first = list.front();
    if (first.received_data) sheet.cells[{kStampRow, first.column}] = Cell{text, Style::Border1};
    for (std::size_t i = 1; i < list.size(); ++i) {
      if (list[i].received_data && list[i].column != first.column) {
        sheet.cells[{kStampRow, list[i].column}] = Cell{std::monostate{}, Style::Border1};
      }
    }
    return;
  }
  // Otherwise the text fills column 0 and bordered blanks run through column columns-1, so the
  // border spans the table; columns of 0 or 1 border only the first cell.
  sheet.cells[{kStampRow, 0}] = Cell{text, Style::Border1};
  for (int col = 1; col < columns; ++col)
    sheet.cells[{kStampRow, col}] = Cell{std::monostate{}, Style::Border1};
}

data::Result<std::string> XLS_GENERATOR::XLSCLOSE(const XlsHeader& header, const std::string& filename,
                                                  OpenAfterSave open, int columns, const XlsStamp& stamp) {
  std::string name = filename.empty() ? m_name : clean_file_name(filename);
  const std::string upper = data::UPPER(name);
  // Any ".XLS" in the name, in any case, cuts it there, so "Caja.xlsx" becomes "Caja" before
  // ".XLSX" is added back.
  if (const std::size_t cut = upper.find(".XLS"); cut != std::string::npos) name.resize(cut);
  std::filesystem::path file;
  // With a folder, the name also loses path and dot characters and gets " (2)", " (3)" and so on
  // until no such file exists: with Caja.XLSX present the result is "Caja (2).XLSX". Without a
  // folder the name is relative to the working directory and an existing file is not checked.
  if (!m_dir.empty()) {
    name = replace_chars(name, ":\\./#$%&!");
    std::string tried = name;
    for (int n = 2; std::filesystem::exists(m_dir / (tried + ".XLSX")); ++n)
      tried = name + " (" + std::to_string(n) + ")";
    name = tried;
    file = m_dir / (name + ".XLSX");
  } else {
    file = name + ".XLSX";
  }
  WRITEHEADER(header, columns, stamp);
  if (data::Result<void> saved = save(file); !saved) return saved.error();
  // The caller's opener runs only after a successful save and only when asked.
  if (open == OpenAfterSave::Yes && m_obj && m_obj->open_file) m_obj->open_file(file);
  // Returns the bare file name, not the folder path.
  return name + ".XLSX";
}

data::Result<void> XLS_GENERATOR::save(const std::filesystem::path& file) {
  lxw_workbook_options options{};
  // With constant-memory mode off the library keeps every row, so cells can be written in any
  // order; that mode only accepts rows in ascending order.
  options.constant_memory = LXW_FALSE;
  std::unique_ptr<lxw_workbook, WorkbookDeleter> book{workbook_new_opt(file.c_str(), &options)};
  // Error code 1 when the library cannot even create the workbook.
  if (!book) return data::Error{1, "No se puede crear el libro: " + file.string()};

  constexpr FontSpec kFonts[] = {
      {"ARIAL BLACK", 20, false}, {"Arial Black", 20, true}, {"Arial Black", 10, false},
      {"Arial Black", 10, true},  {"Arial Black", 6, false}, {"Arial Black", 6, true},
      {"Tahoma", 8, false},       {"Tahoma", 8, true},
  };
  // formats is indexed by Style value, so the make calls below must run in exactly this order: 8
  // title and subtitle formats, 4 stamp formats, then 12 data formats (text, number, date, each
  // plain, bold, boxed, boxed bold).
  std::vector<lxw_format*> formats;
  const auto make = [&](const FontSpec& font, bool boxed, const char* number_format) {
    lxw_format* format = workbook_add_format(book.get());
    format_set_font_name(format, font.name);
    format_set_font_size(format, font.size);
    if (font.bold) format_set_bold(format);
    if (number_format) format_set_num_format(format, number_format);
    // Boxed means a thin border on every side and a solid kBoxFill background.
    if (boxed) {
      format_set_border(format, LXW_BORDER_THIN);
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, kBoxFill);
    }
    formats.push_back(format);
    return format;
  };
  // Title and subtitle: plain, bold, plain boxed, bold boxed.
  for (int family = 0; family < 2; ++family) {
    make(kFonts[family * 2], false, nullptr);
    make(kFonts[family * 2 + 1], false, nullptr);
    make(kFonts[family * 2], true, nullptr);
    make(kFonts[family * 2 + 1], true, nullptr);
  }
  // The timestamp row: a medium bottom border, the last two also filled.
  for (int i = 0; i < 4; ++i) {
    // i % 2 alternates the plain and bold 6-point faces: plain, bold, plain filled, bold filled.
    lxw_format* format = make(kFonts[4 + i % 2], false, nullptr);
    format_set_bottom(format, LXW_BORDER_MEDIUM);
    if (i >= 2) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, kBoxFill);
    }
  }
  for (const char* number_format : {static_cast<const char*>(nullptr), "#,##0.00", "dd/mm/yyyy"}) {
    make(kFonts[6], false, number_format);
    make(kFonts[7], false, number_format);
    make(kFonts[6], true, number_format);
    make(kFonts[7], true, number_format);
  }

  std::vector<std::string> problems;
  for (const Sheet& sheet : m_sheets) {
    // A sheet name the library refuses leaves that sheet out and is noted; the workbook is still
    // closed and then discarded below.
    lxw_worksheet* ws = workbook_add_worksheet(book.get(), sheet.name.c_str());
    if (!ws) {
      problems.push_back("Nombre de hoja no válido: " + sheet.name);
      continue;
    }
    for (const auto& [col, width] : sheet.widths) {
      worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr);
    }
    for (const auto& [place, cell] : sheet.cells) {
      const auto row = static_cast<lxw_row_t>(place.first);
      const auto col = static_cast<lxw_col_t>(place.second);
      lxw_format* format = formats[static_cast<std::size_t>(cell.style)];
      if (const auto* text = std::get_if<std::string>(&cell.value)) {
        worksheet_write_string(ws, row, col, text->c_str(), format);
      } else if (const auto* number = std::get_if<double>(&cell.value)) {
        worksheet_write_number(ws, row, col, *number, format);
      } else {
        worksheet_write_blank(ws, row, col, format);
      }
    }
    // The logo is scaled to 120×105 pixels: a 240×210 picture gets 0.5 both ways; when the size
    // cannot be read, a scale of 1 keeps the picture as it is.
    if (sheet.logo) {
      const std::optional<std::pair<int, int>> size = picture_size(sheet.logo->file);
      lxw_image_options image{};
      image.x_scale = size && size->first > 0 ? static_cast<double>(kLogoWidth) / size->first : 1;
      image.y_scale = size && size->second > 0 ? static_cast<double>(kLogoHeight) / size->second : 1;
      // A missing file gets a non-success code so it takes the same path as a failed insert: a
      // warning, not an error.
      const lxw_error placed = std::filesystem::is_regular_file(sheet.logo->file)
                                   ? worksheet_insert_image_opt(ws, static_cast<lxw_row_t>(sheet.logo->row),
                                                                static_cast<lxw_col_t>(sheet.logo->col),
                                                                sheet.logo->file.c_str(), &image)
                                   : LXW_ERROR_CREATING_TMPFILE;
      if (placed != LXW_NO_ERROR) {
        m_warnings.push_back("Logo no disponible: " + sheet.logo->file.string());
      }
    }
  }
  // Releasing hands the workbook to workbook_close, which frees it, so the deleter does not close
  // it a second time.
  const lxw_error closed = workbook_close(book.release());
  // A close error or a refused sheet removes the partly written file; the error code is the
  // library's, or 1 when only sheet names failed, and the message names the first problem.
  if (closed != LXW_NO_ERROR || !problems.empty()) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    const std::string why = closed != LXW_NO_ERROR ? lxw_strerror(closed) : problems.front();
    return data::Error{static_cast<int>(closed == LXW_NO_ERROR ? 1 : closed),
                       "No se puede grabar " + file.string() + ": " + why};
  }
  return {};
}

}  // namespace reports
