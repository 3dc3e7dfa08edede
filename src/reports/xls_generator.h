#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "base/value.h"

namespace reports {

// A print column of a report's layout that the timestamp row follows: its spreadsheet column
// (counted from 0) and whether it received data.
struct HeaderColumn {
  int column = 0;
  bool received_data = false;
};

// What a calling report may tell the generator: the data rows to write boxed and bold, the print
// columns the timestamp row follows (none: the timestamp spans `columns` of XLSCLOSE), and how to
// open a finished file with the desktop's program (empty: nothing is opened, as on a server).
struct XlsCaller {
  std::vector<int> XLS_TCUADRO;
  std::optional<std::vector<HeaderColumn>> X_HEADER;
  std::function<void(const std::filesystem::path& file)> open_file;
};

// The header block of a sheet: the bold title, three subtitle lines and the logo (a name in BMP/ of
// the program folder whose extension becomes "BMP"); no logo, no title block.
struct XlsHeader {
  std::string title, line1, line2, line3, logo;
};

// Whether XLSCLOSE opens the saved file.
enum class OpenAfterSave { No, Yes };

// Where the header's files and stamp come from: the program folder, today, the time, the user's
// abbreviation and the computer's name. XlsStamp::current() reads the program's settings and clock.
struct XlsStamp {
  std::filesystem::path program_folder;
  data::Date date;
  std::string time, user, computer;
  static XlsStamp current();
};

// XLS_GENERATOR: report tables as workbooks in the house style (a logo, a bold title block, a
// timestamp row, data in three number styles with boxed and bold rows). Cells, widths and sheets are
// kept until XLSCLOSE, which writes the whole workbook in one go (Office Open XML, so a name given
// as ".XLS" is saved as ".XLSX"). Sheets and columns count from 1, as the callers do.
class XLS_GENERATOR {
  class Key {
    friend class XLS_GENERATOR;
    Key() = default;
  };

 public:
  // A new workbook with one sheet named `sheetname` ("HOJA 1" when none is given, "Hoja 1" when it
  // is blank), to be saved as `filename` in `folder` (empty: the current folder). "#$%&!" in the
  // file name and also ":\./" in sheet names become "-". `obj` may be null; otherwise it must
  // outlive the generator.
  static std::unique_ptr<XLS_GENERATOR> NEW(const XlsCaller* obj, std::filesystem::path folder,
                                            std::string filename, std::optional<std::string> sheetname = {});

  // One cell at sheet row `row` + 8 and column `col` − 1 (both from 0): texts in the general style,
  // numbers as "#,##0.00", dates as "dd/mm/yyyy"; boxed is a thin border with the light blue fill.
  // A row the caller lists in XLS_TCUADRO is always boxed and bold. Other kinds of value, and places
  // before the first row or column, write nothing (the latter is counted in warnings()).
  void XLSWRITE(int row, int col, const data::Value& value, bool boxed = false, int bold = 0);
  // Width of column `col` in characters.
  void XLSCOLSIZE(int col, double width);
  // Writes the header on the current sheet and saves the workbook as `<folder><name>.XLSX`, where the
  // name is `filename` or the one given to NEW, cut before ".XLS", and followed by " (2)", " (3)", …
  // while a file of that name exists. Returns the file name used ("NAME.XLSX", no folder). An Error
  // says why nothing was saved (no file is left behind then). A logo that cannot be read as a
  // picture leaves the picture out, with a line in warnings().
  [[nodiscard]] data::Result<std::string> XLSCLOSE(const XlsHeader& header, const std::string& filename = "",
                                                   OpenAfterSave open = OpenAfterSave::No, int columns = 0,
                                                   const XlsStamp& stamp = XlsStamp::current());
  // Writes `header` on the current sheet when it has a title, then adds a sheet and makes it current.
  void NEW_SHEET(const std::optional<XlsHeader>& header, const std::string& name,
                 const XlsStamp& stamp = XlsStamp::current());
  void CHANGESHEETNAME(int index, const std::string& name);
  int NUM_SHEETS() const { return static_cast<int>(m_sheets.size()); }
  std::string GET_SHEETNAME(int index) const;
  void SET_ACTIVESHEET(int index);
  int GET_ACTIVESHEET() const { return m_active; }
  // Removes a sheet (never the last one); the current sheet moves to the first.
  void DEL_SHEET(int index);
  // Number formats and fonts are fixed by the house style: these accept a request and change nothing.
  void SETNUMFORMAT(const std::string& format) { (void)format; }
  void XLSFONT() {}
  void XLSFORMAT() {}

  const std::vector<std::string>& warnings() const { return m_warnings; }

  // Made by NEW only (only it can make a Key): `filename` and `sheetname` are already cleaned.
  XLS_GENERATOR(const Key&, const XlsCaller* obj, std::filesystem::path folder, std::string filename,
                std::string sheetname);

  // The styles of the house, in the order the formats are made.
  enum class Style {
    Title1,
    Title2,
    Title3,
    Title4,
    SubTitle1,
    SubTitle2,
    SubTitle3,
    SubTitle4,
    Border1,
    Border2,
    Border3,
    Border4,
    Data1,
    Data2,
    Data3,
    Data4,
    Data5,
    Data6,
    Data7,
    Data8,
    Data9,
    Data10,
    Data11,
    Data12,
  };

 private:
  struct Cell {
    std::variant<std::monostate, std::string, double> value;  // monostate: a blank cell.
    Style style = Style::Data1;
  };
  struct Picture {
    std::filesystem::path file;
    int row = 0, col = 0;
  };
  struct Sheet {
    std::string name;
    std::map<std::pair<int, int>, Cell> cells;  // (row, column) from 0.
    std::map<int, double> widths;
    std::optional<Picture> logo;
  };

  Sheet& current() { return m_sheets[static_cast<std::size_t>(m_active - 1)]; }
  bool valid_sheet(int index) const { return index >= 1 && index <= NUM_SHEETS(); }
  void WRITEHEADER(const XlsHeader& header, int columns, const XlsStamp& stamp);
  data::Result<void> save(const std::filesystem::path& file);

  const XlsCaller* m_obj;
  std::filesystem::path m_dir;
  std::string m_name;
  std::vector<Sheet> m_sheets;
  int m_active = 1;
  int m_y_offset = 8;
  std::vector<std::string> m_warnings;
};

// The light blue of boxed cells: colour 31 of the standard 56-colour palette.
inline constexpr unsigned kBoxFill = 0xCCCCFF;

// A file name with "#$%&!" replaced by "-"; a sheet name also with ":\./".
std::string clean_file_name(std::string_view name);
std::string clean_sheet_name(std::string_view name);

}  // namespace reports
