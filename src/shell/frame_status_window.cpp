/*
 * Shows a StatusBar's panes in a child window of the frame and keeps them in step with the
 * keyboard. create places the window, subclasses it to catch kKeyMessage and asks the window
 * system to relay key presses as that message. Each relayed key goes to on_key, which changes the
 * shared StatusBar and rewrites the window text that text_of builds. The StatusBar is held by
 * reference and must outlive this object.
 */
#include "shell/frame_status_window.h"

#include <memory>

namespace shell {

using namespace ui::platform;

namespace {

constexpr std::int64_t kInsertKey = 0x2D;
constexpr std::int64_t kCapsLockKey = 0x14;
constexpr std::int64_t kNumLockKey = 0x90;

}  // namespace

StatusWindow::StatusWindow(WindowSystem& ws, StatusBar& state) : m_ws(ws), m_state(state) {}

StatusWindow::~StatusWindow() {
  // The hook is removed only while the window still exists.
  if (m_window != 0 && m_ws.ISWINDOW(m_window)) m_ws.SBUNHOOKKEYB(m_window);
}

bool StatusWindow::create(Handle frame) {
  m_ws.REGISTERCLASS(kClassName);  // Registered once per process; a second call changes nothing.
  const Rect client = m_ws.GETCLIENTRECT(frame);
  const int height = m_state.height();
  m_window = m_ws.CREATEWINDOW(kClassName, text_of(m_state), WS_CHILD | WS_VISIBLE, 0,
                               client.bottom - height, client.right - client.left, height, frame, 0);
  if (m_window == 0) return false;
  auto next = std::make_shared<int>(0);
  *next = m_ws.SUBCLASSWINDOW(
      m_window,
      [this, next](Handle window, MessageId message, const Param& wParam, const Param& lParam) -> std::int64_t {
        if (message == kKeyMessage) {
          on_key(wParam.number());
          return 0;
        }
        return m_ws.CALLWINDOWPROC(*next, window, message, wParam, lParam);
      },
      MessageFilter::only({kKeyMessage}));
  m_ws.SBKEYBHOOK(m_window, kKeyMessage);
  return true;
}

std::string StatusWindow::text_of(const StatusBar& state) {
  std::string text;
  for (std::size_t i = 0; i < state.panes().size(); ++i) {
    const StatusBar::Pane& pane = state.panes()[i];
    // Every pane but the first is preceded by a tab, dark or not, so panes keep their positions;
    // for example, INS, NUM off and CAPS on give "INS\t\tCAPS".
    if (i > 0) text += '\t';
    const bool is_dark = (pane.binding == StatusBar::Binding::NumLock ||
                          pane.binding == StatusBar::Binding::CapsLock) && !pane.is_on;
    if (!is_dark) text += pane.text;
  }
  return text;
}

void StatusWindow::on_key(std::int64_t virtual_key) {
  const auto lit = [&](StatusBar::Binding binding) {
    for (const StatusBar::Pane& pane : m_state.panes()) {
      // The lock follows this pane's state, not the keyboard's; a missing pane counts as off, so
      // the key turns it on.
      if (pane.binding == binding) return pane.is_on;
    }
    return false;
  };
  switch (virtual_key) {
    case kInsertKey: m_state.toggle_insert(); break;
    case kNumLockKey: m_state.set_lock(StatusBar::Binding::NumLock, !lit(StatusBar::Binding::NumLock)); break;
    case kCapsLockKey: m_state.set_lock(StatusBar::Binding::CapsLock, !lit(StatusBar::Binding::CapsLock)); break;
    // Other keys leave the text untouched.
    default: return;
  }
  refresh();
}

void StatusWindow::refresh() {
  if (m_window != 0) m_ws.SETWINDOWTEXT(m_window, text_of(m_state));
}

}  // namespace shell
