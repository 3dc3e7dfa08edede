/*
 * Exports a grid's rows to a new table file whose text fields are named after the column headings.
 * export_field_names turns each heading into a unique name of at most 10 characters.
 * export_grid_table builds the structure from those names and the column widths, picks a file name
 * that no existing file has, and walks the cursor from the top, appending one record per row. On
 * any failure after the table is created it closes and deletes the file; on success the grid's
 * current record is restored before closing.
 */
#include "ui/grid_export_table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <set>

#include "data/generated_name.h"
#include "data/local_table.h"
#include "data/use_table.h"

namespace ui {

namespace {

std::filesystem::path free_file(const std::filesystem::path& folder) {
  // The attempt number is added to the time-based number, so a taken name leads to the next number
  // instead of retrying the same one.
  for (long attempt = 0;; ++attempt) {
    const std::filesystem::path file = folder / data::generated_file_name(data::hundredths_since_midnight() + attempt, "DBF");
    if (!std::filesystem::exists(file)) return file;
  }
}

}  // namespace

std::vector<std::string> export_field_names(const std::vector<std::string>& headings) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    std::string name;
    for (char c : headings[i]) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80 && std::isalnum(byte)) name += static_cast<char>(std::toupper(byte));
    }
    // Example: "2nd Qty" gives "2NDQTY", which starts with a digit and becomes "C2NDQTY"; a
    // heading with no letters or digits becomes "C".
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) name = "C" + name;
    name.resize(std::min<std::size_t>(name.size(), 10));
    const std::string base = name;
    for (int n = 2; taken.count(name); ++n) {
      const std::string suffix = std::to_string(n);
      // Example: a second "CUSTOMERNO" becomes "CUSTOMERN2"; the suffix replaces the tail, so the
      // name stays within 10 characters.
      name = base.substr(0, std::min<std::size_t>(base.size(), 10 - suffix.size())) + suffix;
    }
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

data::Result<GridExport> export_grid_table(GridModel& grid, const std::filesystem::path& folder) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  const std::vector<std::string> names = export_field_names(grid.headings());
  data::TableStructure structure;
  for (std::size_t i = 0; i < names.size(); ++i)
    structure.push_back({names[i], 'C', std::clamp(grid.columns()[i].width(), 1, 254), 0});
  GridExport result{free_file(folder), 0};
  auto table = data::LocalTable::create(result.file, structure);
  if (!table) return table.error();
  const auto discard = [&](const data::Error& error) -> data::Result<GridExport> {
    (void)(*table)->close();
    std::error_code ignored;
    std::filesystem::remove(result.file, ignored);
    return error;
  };
  const std::uint32_t current = grid.NCRECNO;
  BrowseCursor& cursor = grid.cursor();
  for (bool more = cursor.go_top(); more; more = cursor.skip(1) == 1) {
    if (auto added = (*table)->append(); !added) return discard(added.error());
    const GridRow row = grid.current_row_cells();
    for (std::size_t i = 0; i < row.cells.size(); ++i)
      if (auto put = (*table)->put(static_cast<int>(i) + 1, data::Value(row.cells[i])); !put) return discard(put.error());
    ++result.rows;
  }
  // With NCRECNO 0 there is no record to return to, and the cursor stays where the walk ended.
  if (current != 0) cursor.go_to_record(current);
  if (auto closed = (*table)->close(); !closed) return discard(closed.error());
  return result;
}

}  // namespace ui
