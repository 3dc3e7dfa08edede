#pragma once

#include <string>
#include <string_view>

#include "ui/platform/window_system.h"

namespace reports {

// Control numbers of the progress box, for the display and for tests.
inline constexpr int kProgressDocument = 311;  // the document's name
inline constexpr int kProgressPage = 312;      // "Página n"

// The template of the progress box, in the resource script language.
std::string_view print_progress_script();

// While a report is produced on a desktop: the owner window is disabled, so the person cannot start
// a second document from it, and a small modeless box names the document and the page being drawn.
// The destructor enables the owner again and closes the box, however the document ended.
// Requires: `owner` is a window of `ws`; both outlive this object.
class PrintProgress {
 public:
  PrintProgress(ui::platform::WindowSystem& ws, ui::platform::Handle owner, const std::string& document,
                bool show_box);
  ~PrintProgress();
  PrintProgress(const PrintProgress&) = delete;
  PrintProgress& operator=(const PrintProgress&) = delete;

  // Shows that page `number` is being drawn (nothing without a box).
  void page(int number);
  ui::platform::Handle box() const { return m_box; }

 private:
  ui::platform::WindowSystem& m_ws;
  ui::platform::Handle m_owner;
  ui::platform::Handle m_box = 0;  // 0 when no box is shown
  bool m_was_enabled = true;
};

}  // namespace reports
