#pragma once

#include <string>

#include "shell/frame_status_bar.h"
#include "ui/platform/window_system.h"

namespace shell {

// The frame's status bar as a window: a child of the frame whose text holds the panes of a
// StatusBar separated by tabs, the display back end drawing one pane per part. It hears every key
// that goes down through the keyboard relay, so its insert/overwrite pane follows the Insert key and
// its "NUM" and "CAPS" panes light and go dark with Num Lock and Caps Lock.
class StatusWindow {
 public:
  static constexpr ui::platform::MessageId kKeyMessage = 2024;
  static constexpr std::string_view kClassName = "msctls_statusbar32";

  StatusWindow(ui::platform::WindowSystem& ws, StatusBar& state);
  ~StatusWindow();
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;

  // Makes the window along the bottom of the frame's client area; false when it could not be made.
  bool create(ui::platform::Handle frame);
  ui::platform::Handle hwnd() const { return m_window; }

  // The window's text for a state: the panes separated by tabs, a lock that is off left empty.
  static std::string text_of(const StatusBar& state);

 private:
  void on_key(std::int64_t virtual_key);
  void refresh();

  ui::platform::WindowSystem& m_ws;
  StatusBar& m_state;
  ui::platform::Handle m_window = 0;
};

}  // namespace shell
