/*
 * Saves a PNG grab of each named widget into the folder named by the QV_SCREENSHOT_DIR environment
 * variable, which is read once at construction. Without that variable, save writes nothing.
 */
#include "ui/platform/qt/screenshots.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include <QPixmap>
#include <QWidget>

#include "ui/platform/qt/qt_text.h"

namespace ui::platform {

namespace {

// Each byte that is not a letter or digit becomes '_', so "Main Dlg" gives "Main_Dlg"; an empty
// name gives "window".
std::string file_safe(const std::string& name) {
  std::string safe;
  for (unsigned char c : name) safe += std::isalnum(c) ? static_cast<char>(c) : '_';
  return safe.empty() ? std::string("window") : safe;
}

}  // namespace

Screenshots::Screenshots() {
  if (const char* folder = std::getenv("QV_SCREENSHOT_DIR"); folder && *folder) m_folder = folder;
}

// Answers the number of files written. Null widgets and failed saves are skipped, and names that
// reduce to the same safe name overwrite one file.
int Screenshots::save(const std::vector<std::pair<std::string, QWidget*>>& shots) const {
  if (m_folder.empty()) return 0;
  std::error_code error;
  std::filesystem::create_directories(m_folder, error);
  if (error) return 0;
  int written = 0;
  for (const auto& [name, widget] : shots) {
    const std::filesystem::path file = m_folder / (file_safe(name) + ".png");
    if (widget && widget->grab().save(to_qt(file.string()))) ++written;
  }
  return written;
}

}  // namespace ui::platform
