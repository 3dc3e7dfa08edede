/*
 * Implements the frame window's base behaviour. Init fills the option arrays, work folder, table
 * driver, class name and caption, and registers the operator-exit message. install_base_procedure
 * then hooks WndProc into the frame's message chain; any message WndProc does not answer goes on
 * at the level returned at installation. Once end_process has run, WndProc answers 0 to
 * everything. Show and SetWnd place the window from its stored placement, or clip or centre it
 * when none is stored.
 */
#include "shell/frame_lr_app.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/private_profile.h"
#include "base/runtime_error.h"
#include "shell/frame_messages.h"
#include "shell/frame_temp_folders.h"
#include "startup/command_line.h"

namespace shell {

using namespace ui::platform;

LR_APP::LR_APP(AppServices& services) : ui::DialogHost(services.windows, 0, 0), m_services(services) {}

LR_APP::~LR_APP() = default;

void LR_APP::Init(std::string_view class_name, std::string_view caption) {
  aVars.fill(0);
  aEVars.fill(false);
  lErrorLock = true;
  // The work folder is built from HOMESHARE, the application data folder and the program's name;
  // stale work files in it are deleted at once.
  TempDir = user_temp_folder(std::getenv("HOMESHARE"), application_data_folder(), startup::kProgramName).string();
  const std::string& driver = m_services.tables.settings.DEF_RDD;
  // An empty DEF_RDD falls back to DBFNTX; lDBFNTXAX is true only for the driver name ADS.
  cDBFNTX = driver.empty() ? "DBFNTX" : driver;
  lDBFNTXAX = cDBFNTX == "ADS";
  delete_stale_work_files(TempDir);
  cClassName = std::string(class_name);
  cCaption = std::string(caption);
  hActive = 0;
  lSavePos = true;
  // Registered once per frame: the posted request of a termination signal.
  m_operator_exit_message = windows().REGISTERWINDOWMESSAGE("QUARVELT_OPERATOR_EXIT");
}

void LR_APP::install_base_procedure() {
  // The level the procedure passes messages on to is known only once it is installed.
  auto next = std::make_shared<int>(0);
  *next = windows().SUBCLASSWINDOW(
      hwnd,
      [this, next](Handle window, MessageId message, const Param& wParam, const Param& lParam) {
        return WndProc(*next, window, message, wParam, lParam);
      },
      MessageFilter::all());
}

void LR_APP::end_process(int code) {
  // A second request is ignored, so the first exit code is the one kept.
  if (m_is_ending) return;
  m_is_ending = true;
  m_exit_code = code;
  windows().POSTQUITMESSAGE(code);
}

std::int64_t LR_APP::WndProc(int level, Handle window, MessageId message, const Param& wParam,
                             const Param& lParam) {
  if (m_is_ending) return 0;  // The process is on its way out; nothing more is answered.
  WindowSystem& ws = windows();
  switch (message) {
    case WM_RBUTTONDOWN:
      forward_right_click(wParam, lParam);
      break;
    case WM_SETCURSOR:
      if (lLockApplication) return 1;  // The wait cursor stays.
      break;
    case WM_MENUSELECT:
      break;  // No status-bar help texts are registered in this program.
    case WM_PAINT:
      return 0;
    case WM_ENDSESSION:
      // Both a session end and a system-menu close become a posted WM_CLOSE, so they go through
      // CloseApp like any other close.
      ws.POSTMESSAGE(hwnd, WM_CLOSE);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the system command are masked off before the comparison with
      // SC_CLOSE.
      if ((wParam.number() & 0xFFF0) == SC_CLOSE) {
        ws.POSTMESSAGE(hwnd, WM_CLOSE);
        return 0;
      }
      break;
    case WM_CLOSE:
      // A close refused by a modal dialog or by ONCLOSE, or one that arrives while the process is
      // ending, leaves the frame in place.
      if (!CloseApp() || m_is_ending) return 0;
      ws.DESTROYWINDOW(hwnd);
      return 1;
    case WM_DESTROY:
      try {
        // Closing the tables can throw; the failure is printed so that the quit message is still
        // posted.
        m_services.tables.areas().close_all();
      } catch (const data::RuntimeError& error) {
        std::fprintf(stderr, "Fehler in LR_APP in WndProc() bei DBCLOSEALL(): %s\n", error.what());
      }
      ws.POSTQUITMESSAGE(0);
      m_is_destroyed = true;
      return 0;
    case WM_MOVE:
      OnMove(wParam, lParam);
      return 0;
    case WM_SIZE:
      OnSize(wParam, lParam);
      return 0;
    case kSetActiveDialog:
      // The handle of the active child arrives in wParam.
      hActive = static_cast<Handle>(wParam.number());
      return 0;
    case kAddSlaveDialog:
    case kRemoveSlaveDialog:
      return 0;  // No master or slave processes.
    case WM_COMMAND: {
      const std::int64_t id = C4W_LOWORD(wParam.number());
      // Ids 1 to 99 are also sent to the frame's child control with that id, if it exists, before
      // OnCommand sees the command.
      if (id >= 1 && id <= 99) {
        if (const Handle control = ws.GETDLGITEM(hwnd, id)) ws.SENDMESSAGE(control, kForwardToControl, wParam, lParam);
      }
      OnCommand(wParam, lParam);
      return 0;
    }
    case WM_SYSCOLORCHANGE:
      // The registry is copied first, so a dialog opening or closing while it handles the message
      // cannot disturb the loop.
      for (const ui::DialogRegistryEntry& dialog : std::vector<ui::DialogRegistryEntry>(aDlgWnd())) {
        ws.SENDMESSAGE(dialog.window, WM_SYSCOLORCHANGE, wParam, lParam);
      }
      return 0;
    case WM_TIMECHANGE:
    case WM_MOUSEMOVE:
    case kShiftDialogs:
    case kEditModeBookkeeping:
      return 0;
    default:
      // A message id of 0 means the registration failed, and it is never matched.
      if (message == m_operator_exit_message && message != 0) {
        on_operator_exit();
        return 0;
      }
      break;
  }
  return ws.CALLWINDOWPROC(level, window, message, wParam, lParam);
}

bool LR_APP::CloseApp() {
  for (const ui::DialogRegistryEntry& dialog : aDlgWnd()) {
    // Only the first open modal dialog found is asked to close.
    if (dialog.modal == 1 && windows().ISWINDOW(dialog.window)) {
      // A modal dialog holds the operator; it is asked to close and the frame stays.
      windows().POSTMESSAGE(dialog.window, WM_CLOSE);
      return false;
    }
  }
  return ONCLOSE();
}

void LR_APP::forward_right_click(const Param& wParam, const Param& lParam) {
  WindowSystem& ws = windows();
  // lParam holds the click as two signed 16-bit client coordinates; they are turned into screen
  // coordinates to find the window under the cursor.
  const Point at = ws.CLIENTTOSCREEN(
      hwnd, Point{static_cast<std::int16_t>(C4W_LOWORD(lParam.number())), static_cast<std::int16_t>(C4W_HIWORD(lParam.number()))});
  const Handle target = ws.WINDOWFROMPOINT(at);
  for (const ui::DialogRegistryEntry& dialog : aDlgWnd()) {
    if (dialog.modal != 1) continue;
    // The chain of parents above the clicked window is searched for the modal dialog; on a match
    // the click is sent again to that window in its own client coordinates.
    for (Handle w = target; w != 0; w = ws.GETPARENT(w)) {
      if (w != dialog.window) continue;
      const Point local = ws.SCREENTOCLIENT(target, at);
      ws.SETFOCUS(target);
      ws.SENDMESSAGE(target, WM_RBUTTONDOWN, wParam, MAKELPARAM(local.x, local.y));
      return;
    }
  }
}

std::int64_t LR_APP::OnSize(const Param&, const Param&) { return 0; }

void LR_APP::OnCommand(const Param&, const Param&) {}

void LR_APP::Show(int show_command) {
  SetWnd(show_command);
  windows().SENDMESSAGE(hwnd, WM_PAINT);
}

void LR_APP::SetWnd(int show_command) {
  WindowSystem& ws = windows();
  const auto read = [&](std::string_view suffix) {
    // With no settings file named, every value reads as -1.
    if (dialog_settings_file.empty()) return -1L;
    return data::GETPVPROFINT("Fenster", cClassName + std::string(suffix), -1, dialog_settings_file);
  };
  int command = static_cast<int>(read("_SHOW"));
  if (show_command != 0) command = show_command;
  // A non-zero show_command overrides the stored _SHOW value, and any result below 1 becomes
  // SW_SHOW.
  if (command < 1) command = SW_SHOW;
  const long x = read("_X");
  const long y = read("_Y");
  long cx = read("_CX");
  long cy = read("_CY");
  // A stored width or height under 2, the -1 default included, means there is no saved placement:
  // the window is only clipped or centred and then shown.
  if (cx < 2 || cy < 2) {
    ws.CLIPORCENTERWINDOWTOMONITOR(hwnd);
    ws.SHOWWINDOW(hwnd, command);
    return;
  }
  const Rect screen = ws.GETWINDOWRECT(ws.GETDESKTOPWINDOW());
  long left = x;
  long top = y;
  // On one monitor, a left edge closer than 100 pixels to the right edge is pulled back and the
  // width cut by the same amount: desktop width 1920, x 1900 and cx 800 give left 1820 and cx 720.
  // The top edge follows the same rule on any number of monitors.
  if (ws.monitors().size() < 2 && left > screen.width() - 100) {
    cx -= left - (screen.width() - 100);
    left = screen.width() - 100;
  }
  if (top > screen.height() - 100) {
    cy -= top - (screen.height() - 100);
    top = screen.height() - 100;
  }
  // Slot 2 receives the show command, and slots 7 to 10 receive left, top, left + cx and top + cy.
  std::array<int, 11> placement = ws.GETWINDOWPLACEMENT(hwnd);
  placement[2] = command;
  placement[7] = static_cast<int>(left);
  placement[8] = static_cast<int>(top);
  placement[9] = static_cast<int>(left + cx);
  placement[10] = static_cast<int>(top + cy);
  ws.SETWINDOWPLACEMENT(hwnd, placement);
  ws.CLIPORCENTERWINDOWTOMONITOR(hwnd);
}

}  // namespace shell
