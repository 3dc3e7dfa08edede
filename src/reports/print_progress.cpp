/*
 * PrintProgress disables the owner window for its whole lifetime and can show a modeless box built
 * from the embedded resource script. That script is registered with the window system only when no
 * PRINT_PROGRESS dialog is there yet. page() updates the box, and the destructor undoes both
 * steps.
 */
#include "reports/print_progress.h"

#include "ui/platform/messages.h"
#include "ui/platform/resource_script.h"
#include "ui/platform/styles.h"

namespace reports {
namespace {

namespace up = ui::platform;

// Controls 311 and 312 must stay equal to kProgressDocument and kProgressPage.
constexpr std::string_view kPrintProgressScript = R"rc(// Shown while a report is being produced.
PRINT_PROGRESS DIALOGEX 0, 0, 200, 52
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION
CAPTION "Imprimiendo..."
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "", 311, 7, 10, 186, 8
    LTEXT           "", 312, 7, 26, 186, 8
END
)rc";

}  // namespace

std::string_view print_progress_script() { return kPrintProgressScript; }

PrintProgress::PrintProgress(up::WindowSystem& ws, up::Handle owner, const std::string& document,
                             bool show_box)
    : m_ws(ws), m_owner(owner) {
  // The prior state is kept so the destructor re-enables only an owner that was enabled; a second
  // instance on an already disabled owner does not enable it early.
  m_was_enabled = m_ws.ISWINDOWENABLED(m_owner);
  m_ws.ENABLEWINDOW(m_owner, false);
  if (!show_box) return;
  if (!m_ws.resources().dialog("PRINT_PROGRESS")) {
    auto script = up::ResourceScript::parse(kPrintProgressScript, "print_progress.rc");
    if (script) m_ws.add_resources(*script);
  }
  m_box = m_ws.CREATEDIALOGEX(
      "PRINT_PROGRESS", m_owner,
      [](up::Handle, up::MessageId message, const up::Param&, const up::Param&) -> std::int64_t {
        return message == up::WM_INITDIALOG ? 1 : 0;
      });
  if (!m_box) return;
  m_ws.SETDLGITEMTEXT(m_box, kProgressDocument, document);
  m_ws.SHOWWINDOW(m_box, up::SW_SHOW);
}

PrintProgress::~PrintProgress() {
  if (m_box) m_ws.DESTROYWINDOW(m_box);
  if (m_was_enabled) m_ws.ENABLEWINDOW(m_owner, true);
}

void PrintProgress::page(int number) {
  if (m_box) m_ws.SETDLGITEMTEXT(m_box, kProgressPage, "Página " + std::to_string(number));
}

}  // namespace reports
