#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace reports::testing {

// What openpyxl reads in a workbook (tests/reports/read_xlsx.py): "SHEET!A1" → the cell's line
// (value, number format, font, size, bold, fill, left and bottom border, tab-separated),
// "book!media" → the workbook's picture count, "SHEET!width:A" → the width.
// With `mail`, `file` is a raw message: "mail!subject" and "mail!attachment" come first, then the
// cells of its first spreadsheet attachment.
inline std::map<std::string, std::string> read_xlsx(const std::filesystem::path& file, bool mail = false) {
  std::map<std::string, std::string> cells;
  const std::string command = std::string("/usr/bin/python3 " QV_SOURCE_DIR "/tests/reports/read_xlsx.py ") +
                              (mail ? "--mail '" : "'") + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return cells;
  char buffer[4096];
  std::string out;
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
    const std::string sheet = line.substr(0, tab1), what = line.substr(tab1 + 1, tab2 - tab1 - 1);
    const std::string rest = line.substr(tab2 + 1);
    if (what == "width") {
      const std::size_t tab3 = rest.find('\t');
      cells[sheet + "!width:" + rest.substr(0, tab3)] = rest.substr(tab3 + 1);
    } else {
      cells[sheet + "!" + what] = rest;
    }
  }
  return cells;
}

// A 2 × 2 pixel, 24-bit BMP.
inline void write_bmp(const std::filesystem::path& file) {
  std::array<unsigned char, 70> bmp{'B', 'M', 70, 0, 0, 0, 0,    0,    0, 0, 54,   0,    0,  0, 40, 0,
                                    0,   0,   2,  0, 0, 0, 2,    0,    0, 0, 1,    0,    24, 0, 0,  0,
                                    0,   0,   16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,  0};
  for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = 0x80;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
}

}  // namespace reports::testing
