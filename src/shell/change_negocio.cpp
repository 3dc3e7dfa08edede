/*
 * The business-change dialog at work: the constructor disables the toolbar, wires Cancel, OK, the
 * keyboard button and the Enter chain, then centres the dialog and focuses the name. PROCESAR
 * reads the name and asks Verif_CHANGE, which checks name and password against the session tables
 * and the toolbar's attempt count. Success or cancel ends the dialog and posts the outcome to the
 * toolbar, and success also to the frame. m_is_closed lets either path act only once, and
 * CERRARBASES gives the toolbar back.
 */
#include "shell/change_negocio.h"

#include <memory>

#include "base/text.h"
#include "shell/frame_principal.h"
#include "shell/teclado.h"
#include "shell/toolbar_messages.h"
#include "shell/toolbar_mtoolbar.h"
#include "startup/clock_globals.h"
#include "startup/log_diag.h"
#include "startup/settings.h"
#include "ui/wpushbutton.h"

namespace shell {

using namespace ui::platform;

CHANGE_NEGOCIO::CHANGE_NEGOCIO(MToolBar& toolbar, std::string_view resource_name, data::Value business,
                               data::Value previous_user)
    : Negocio(std::move(business)),
      xName(std::move(previous_user)),
      m_toolbar(&toolbar),
      m_toolbar_window(toolbar.hWnd()) {
  toolbar.ws().ENABLEWINDOW(m_toolbar_window, false);
  xCount = 0;
  // When Init fails the toolbar is re-enabled at once and no controls are wired.
  if (!Init(toolbar, resource_name)) {
    CERRARBASES();
    return;
  }
  Add(Make<ui::WPushButton>(IDCANCEL), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    CANCELAR();
    return 1;
  });
  Add(Make<ui::WPushButton>(IDOK), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    PROCESAR();
    return 1;
  });
  Add(Make<ui::WPushButton>(kKeyboard), [this](ui::WDIALOG&, ui::WControlWindow&, int) -> std::int64_t {
    // The field the person was in: the press recorded it, or (a click reported without a press) it
    // still has the focus, since a click does not move it.
    std::int64_t& target = startup::settings().XOLD_DLGFOCUS;
    // With no recorded field, or one whose parent is not this dialog, the focused window is the
    // target.
    if (target == 0 || ws().GETPARENT(static_cast<Handle>(target)) != hWnd()) target = ws().GETFOCUS();
    if (m_toolbar->frame().is_attended) {
      host().adopt(std::make_unique<TECLADO>(host(), static_cast<Handle>(target)));
    }
    return 1;
  });
  hook_enter(kName, kPassword);
  hook_enter(kPassword, IDOK);
  ws().CLIPORCENTERWINDOWTOMONITOR(hWnd());
  CREATE(resource_name);
  ws().SETFOCUS(item(kName));
}

void CHANGE_NEGOCIO::hook_enter(std::int64_t field, std::int64_t next) {
  const Handle edit = ws().GETDLGITEM(hWnd(), field);
  if (!edit) return;
  // SUBCLASSWINDOW's result is known only after the lambda exists, so the lambda reads it through
  // this shared int when each message arrives.
  auto level = std::make_shared<int>(0);
  *level = ws().SUBCLASSWINDOW(
      edit,
      guarded([this, level, next](Handle w, MessageId m, const Param& wp, const Param& lp) -> std::int64_t {
        const bool is_enter = wp.number() == VK_RETURN;
        // DLGC_WANTALLKEYS makes the dialog pass Enter to the edit instead of treating it as the
        // default button.
        if (m == WM_GETDLGCODE && is_enter)
          return ws().CALLWINDOWPROC(*level, w, m, wp, lp) | DLGC_WANTALLKEYS;
        if (m == WM_KEYDOWN && is_enter) {
          // Enter moves the focus on and is swallowed by returning 0.
          ws().SETFOCUS(ws().GETDLGITEM(hWnd(), next));
          return 0;
        }
        return ws().CALLWINDOWPROC(*level, w, m, wp, lp);
      }),
      MessageFilter::only({WM_GETDLGCODE, WM_KEYDOWN}));
}

void CHANGE_NEGOCIO::PROCESAR() {
  if (m_is_closed) return;
  // Enter with Cancel focused arrives here as OK, so it cancels instead of checking.
  if (ws().GETFOCUS() == ws().GETDLGITEM(hWnd(), IDCANCEL)) {
    CANCELAR();
    return;
  }
  uName = data::Value(item_text(kName));
  if (Verif_CHANGE()) {
    m_is_closed = true;
    // Both handles are copied before ENDDIALOG, so the posts after it read no members of the
    // dialog.
    const Handle toolbar = m_toolbar_window;
    const Handle frame = m_toolbar->frame().hwnd;
    m_toolbar->uName = uName;
    ENDDIALOG();
    ws().POSTMESSAGE(toolbar, kBusinessChangeConfirmed);
    ws().POSTMESSAGE(frame, kBusinessChangeConfirmed);
    return;
  }
  // A failure leaves the dialog open and puts the focus back on it, unless it is already gone.
  if (hWnd() && ws().ISWINDOW(hWnd())) ws().SETFOCUS(hWnd());
}

bool CHANGE_NEGOCIO::Verif_CHANGE() {
  LoginRequest request;
  request.business = Negocio.is_text() ? Negocio.text() : std::string();
  request.name = uName.is_text() ? uName.text() : std::string();
  // The field forces upper case; what reaches the check is what the person sees.
  request.password = data::UPPER(item_text(kPassword));
  request.blocker = startup::INFO_USER(startup::XDATE(), startup::XTIME());
  const LoginResult result =
      shell::Verif_CHANGE(m_toolbar->frame().services().tables, request, m_toolbar->attempts());
  // The typed password is blanked out once the check has used it.
  request.password.assign(request.password.size(), ' ');
  m_last_outcome = result.outcome;
  // Only failed attempts raise xCount; Success and Blocked leave it unchanged.
  if (result.outcome != LoginOutcome::Success && result.outcome != LoginOutcome::Blocked) ++xCount;
  for (const LoginMessage& message : result.messages) MSGBOX(message.text, message.caption, message.flags);
  // The cancel button's command, so that it runs CANCELAR as a press of the button would.
  if (result.cancels_dialog && hWnd()) {
    // Posted, not called, so CANCELAR runs after the messages above have been shown.
    ws().POSTMESSAGE(hWnd(), WM_COMMAND, MAKELPARAM(IDCANCEL, BN_CLICKED), ws().GETDLGITEM(hWnd(), IDCANCEL));
  }
  return result.outcome == LoginOutcome::Success;
}

void CHANGE_NEGOCIO::CANCELAR() {
  if (m_is_closed) return;
  m_is_closed = true;
  // The user from before the dialog is put back on both the dialog and the toolbar.
  uName = xName;
  m_toolbar->uName = xName;
  const Handle toolbar = m_toolbar_window;
  ENDDIALOG();
  ws().POSTMESSAGE(toolbar, kBusinessChangeCancelled);
}

void CHANGE_NEGOCIO::CERRARBASES() {
  // Skipped when the toolbar window no longer exists.
  if (!m_toolbar_window || !m_toolbar->ws().ISWINDOW(m_toolbar_window)) return;
  m_toolbar->ws().ENABLEWINDOW(m_toolbar_window, true);
  m_toolbar->I_am_Out = true;
  // The toolbar's record is cleared only while it still names this dialog.
  if (m_toolbar->change_dialog() == hWnd()) m_toolbar->set_change_dialog(0);
}

ui::Answer CHANGE_NEGOCIO::OnNCDESTROY(const Param&, const Param&) {
  // Re-enables the toolbar however the window ends.
  CERRARBASES();
  return {};
}

}  // namespace shell
