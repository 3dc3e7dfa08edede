// The spreadsheet writer, its workbooks read back by an independent reader (openpyxl): places,
// number formats, fonts, fills and borders of the house style, the header block, names and sheets.
#include "reports/xls_generator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/temp_folder.h"
#include "xlsx_reader.h"

namespace reports {
namespace {

using data::Value;

// value, number format, font, size, bold, fill, left border, bottom border.
std::string cell(const std::string& value, const std::string& format, const std::string& font,
                 const std::string& size, bool bold, const std::string& fill, const std::string& left,
                 const std::string& bottom) {
  // Joins the eight fields with tabs in the order read_xlsx gives for a cell, so a whole line can
  // be compared at once.
  return value + "\t" + format + "\t" + font + "\t" + size + "\t" + (bold ? "True" : "False") + "\t" + fill +
         "\t" + left + "\t" + bottom;
}

// The fill of boxed cells, as the reader reports it.
constexpr const char* kBox = "solid:FFCCCCFF";
// The timestamp text that the fixed stamp below produces.
const std::string kStamp = "QUARVELT Front-Office/Back-Office   Timestamp: 14/12/26 07:00:30  U:ADM on:host";

class XlsGeneratorTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder{"xls"};
  XlsStamp stamp{folder.path(), data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"};
};

TEST_F(XlsGeneratorTest, CellsTakeTheHouseStylesOfTheirKindRowAndBox) {
  XlsCaller caller;
  caller.XLS_TCUADRO = {4};
  auto xls = XLS_GENERATOR::NEW(&caller, folder.path(), "DATOS");
  // Row r lands at sheet row r + 9 (1 at 10, 4 at 13). Numbers get #,##0.00, dates dd/mm/yyyy and
  // text General, all in Tahoma 8. The date written with one true comes out boxed but not bold,
  // and the text written with true and 1 comes out boxed and bold.
  xls->XLSWRITE(1, 1, Value(1234.5));
  xls->XLSWRITE(2, 2, Value("Texto"), true, 1);
  xls->XLSWRITE(3, 3, Value(data::Date::from_ymd(2026, 12, 14)), true);
  xls->XLSWRITE(4, 1, Value("Total"));  // Listed in XLS_TCUADRO: boxed and bold whatever is asked.
  xls->XLSWRITE(5, 1, Value(true));     // Not a kind a cell holds: nothing written.
  // A width of 30 is read back as 30.7109.
  xls->XLSCOLSIZE(2, 30);
  const data::Result<std::string> name = xls->XLSCLOSE({}, "", OpenAfterSave::No, 3, stamp);
  ASSERT_TRUE(name) << name.error().text;
  EXPECT_EQ(*name, "DATOS.XLSX");
  const auto cells = testing::read_xlsx(folder / "DATOS.XLSX");
  struct Case {
    const char* place;
    std::string line;
  };
  const Case kCases[] = {
      // Row 1, column 1 is the tenth row of the first column.
      {"HOJA 1!A10", cell("1234.5", "#,##0.00", "Tahoma", "8", false, "", "None", "None")},
      {"HOJA 1!B11", cell("'Texto'", "General", "Tahoma", "8", true, kBox, "thin", "thin")},
      {"HOJA 1!C12", cell("datetime.datetime(2026, 12, 14, 0, 0)", "dd/mm/yyyy", "Tahoma", "8", false, kBox,
                          "thin", "thin")},
      {"HOJA 1!A13", cell("'Total'", "General", "Tahoma", "8", true, kBox, "thin", "thin")},
      // No logo: no title block, only the timestamp row across the columns.
      {"HOJA 1!A8", cell("'" + kStamp + "'", "General", "Arial Black", "6", false, "", "None", "medium")},
      {"HOJA 1!C8", cell("None", "General", "Arial Black", "6", false, "", "None", "medium")},
      {"book!media", "0"},
      {"HOJA 1!width:B", "30.7109"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.place);
    ASSERT_TRUE(cells.count(c.place));
    EXPECT_EQ(cells.at(c.place), c.line);
  }
  // Without a logo there is no title row 4, and the value of a kind no cell holds leaves row 14
  // empty. The stamp on row 8 spans A to C with a medium bottom border, and D8 is absent.
  EXPECT_EQ(cells.count("HOJA 1!A4"), 0u);
  EXPECT_EQ(cells.count("HOJA 1!A14"), 0u);
  EXPECT_EQ(cells.count("HOJA 1!D8"), 0u);
}

TEST_F(XlsGeneratorTest, TheLogoBringsTheTitleBlockAndABadLogoOnlyLosesThePicture) {
  // Only LOGO.BMP is a real image, while ROTO.BMP holds text. Asking for logo.jpg embeds one
  // picture; ROTO.JPG embeds none and adds one warning, yet the workbook is still saved with its
  // title block.
  testing::write_bmp(folder / "BMP" / "LOGO.BMP");
  std::ofstream(folder / "BMP" / "ROTO.BMP") << "no es una imagen";
  for (const char* logo : {"logo.jpg", "ROTO.JPG"}) {
    SCOPED_TRACE(logo);
    auto xls = XLS_GENERATOR::NEW(nullptr, folder.path(), "CON LOGO");
    const data::Result<std::string> name =
        xls->XLSCLOSE({"TITULO", "Linea 1", "Linea 2", "", logo}, "", OpenAfterSave::No, 1, stamp);
    ASSERT_TRUE(name) << name.error().text;
    // The file is read by the returned name, because the first pass has already taken CON LOGO.
    const auto cells = testing::read_xlsx(folder / *name);
    // The title is shifted by 14 leading spaces at size 20 and the first line by 32 at size 10,
    // both in bold Arial Black.
    EXPECT_EQ(cells.at("HOJA 1!A4"), cell("'" + std::string(14, ' ') + "TITULO'", "General", "Arial Black",
                                          "20", true, "", "None", "None"));
    EXPECT_EQ(cells.at("HOJA 1!A5"), cell("'" + std::string(32, ' ') + "Linea 1'", "General", "Arial Black",
                                          "10", true, "", "None", "None"));
    EXPECT_EQ(cells.at("book!media"), std::string(logo) == "logo.jpg" ? "1" : "0");
    EXPECT_EQ(xls->warnings().size(), std::string(logo) == "logo.jpg" ? 0u : 1u);
  }
}

TEST_F(XlsGeneratorTest, NamesAreCleanedNumberedWhenTakenAndAnUnwritableFolderIsAnError) {
  const auto save = [&](const std::filesystem::path& dir, const std::string& name) {
    return XLS_GENERATOR::NEW(nullptr, dir, name)->XLSCLOSE({}, "", OpenAfterSave::No, 0, stamp);
  };
  EXPECT_EQ(save(folder.path(), "MIN_MAX").value_or(""), "MIN_MAX.XLSX");
  // The .XLS ending is dropped, and since the name is already taken, (2) is added.
  EXPECT_EQ(save(folder.path(), "MIN_MAX.XLS").value_or(""), "MIN_MAX (2).XLSX");
  // The lower-case name keeps its case and is not numbered against MIN_MAX.XLSX.
  EXPECT_EQ(save(folder.path(), "min_max.xlsx").value_or(""), "min_max.XLSX");
  // The characters #, /, . and ! each become -.
  EXPECT_EQ(save(folder.path(), "A#B/C.D!").value_or(""), "A-B-C-D-.XLSX");
  std::ofstream(folder / "FILE") << "x";
  // A folder under a regular file cannot be made, so the error names the file and nothing is
  // created.
  const data::Result<std::string> failed = save(folder / "FILE" / "SUB", "NADA");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("NADA.XLSX"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "FILE" / "SUB" / "NADA.XLSX"));
}

TEST_F(XlsGeneratorTest, SheetsAreAddedRenamedAndRemovedAndAnEmptyHeaderListWritesNoTimestamp) {
  XlsCaller caller;
  // An empty header list, rather than an absent one, means no timestamp row is written.
  caller.X_HEADER = std::vector<HeaderColumn>{};
  auto xls = XLS_GENERATOR::NEW(&caller, folder.path(), "HOJAS", "");
  // The first sheet is Hoja 1. A new sheet becomes the active one, and its name has : and /
  // replaced by -.
  EXPECT_EQ(xls->GET_SHEETNAME(1), "Hoja 1");
  xls->NEW_SHEET(std::nullopt, "Dos: a/b", stamp);
  EXPECT_EQ(xls->GET_ACTIVESHEET(), 2);
  xls->XLSWRITE(1, 1, Value("en la dos"));
  xls->NEW_SHEET(std::nullopt, "Tres", stamp);
  xls->CHANGESHEETNAME(3, "Ultima");
  xls->DEL_SHEET(1);
  // After sheet 1 is removed two sheets remain, and nothing of Hoja 1 reaches the file.
  EXPECT_EQ(xls->NUM_SHEETS(), 2);
  xls->SET_ACTIVESHEET(2);
  ASSERT_TRUE(xls->XLSCLOSE({}, "", OpenAfterSave::No, 2, stamp));
  const auto cells = testing::read_xlsx(folder / "HOJAS.XLSX");
  EXPECT_EQ(cells.at("Dos- a-b!A10").substr(0, 11), "'en la dos'");
  EXPECT_EQ(cells.count("Ultima!A8"), 0u);
  for (const auto& [place, line] : cells) EXPECT_FALSE(place.starts_with("Hoja 1!")) << place;  // Removed.
}

TEST_F(XlsGeneratorTest, TheTimestampFollowsThePrintColumnsThatReceivedData) {
  XlsCaller caller;
  caller.X_HEADER = std::vector<HeaderColumn>{{1, true}, {1, true}, {3, true}, {4, false}};
  auto xls = XLS_GENERATOR::NEW(&caller, folder.path(), "COLUMNAS");
  // The stamp covers B to D here even though 9 is passed to XLSCLOSE, so with a header list the
  // span comes from that list and not from the count.
  ASSERT_TRUE(xls->XLSCLOSE({}, "", OpenAfterSave::No, 9, stamp));
  const auto cells = testing::read_xlsx(folder / "COLUMNAS.XLSX");
  EXPECT_EQ(cells.at("HOJA 1!B8").substr(0, 10), "'QUARVELT ");
  EXPECT_EQ(cells.at("HOJA 1!D8").substr(0, 5), "None\t");
  EXPECT_EQ(cells.count("HOJA 1!A8"), 0u);
  EXPECT_EQ(cells.count("HOJA 1!E8"), 0u);
}

}  // namespace
}  // namespace reports
