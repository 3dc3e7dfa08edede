#pragma once

#include <string>
#include <string_view>

#include "base/value.h"
#include "shell/session_login.h"
#include "ui/wdiag.h"

namespace shell {

class MToolBar;

// The business-change dialog "CHANGE_NEG" ("Acceso a Compañía"), opened by the toolbar's selector:
// the name (500) and password (501) of a user of the business being entered. OK checks them
// (Verif_CHANGE): an accepted user closes the dialog and posts 2220 to the toolbar, which puts his
// session in force; a failure shows the messages and leaves the session as it was. Cancel, or the
// attempt that reaches the business's limit for a user, posts 2221 and closes. Button 201 opens the
// on-screen keyboard. While the dialog is open the toolbar is disabled.
//
// Enter in the name moves to the password, Enter in the password to OK; Enter on OK (or a press of
// it) checks.
class CHANGE_NEGOCIO : public ui::WDIAG {
 public:
  static constexpr std::int64_t kName = 500;
  static constexpr std::int64_t kPassword = 501;
  static constexpr std::int64_t kKeyboard = 201;

  CHANGE_NEGOCIO(MToolBar& toolbar, std::string_view resource_name, data::Value business,
                 data::Value previous_user);

  void PROCESAR();
  bool Verif_CHANGE();
  void CANCELAR();
  void CERRARBASES();
  ui::Answer OnNCDESTROY(const ui::platform::Param& wParam, const ui::platform::Param& lParam) override;

  data::Value Negocio;
  data::Value uName;
  data::Value xName;
  int xCount = 0;
  // The outcome of the last check (for the toolbar's tests and the person's status).
  LoginOutcome last_outcome() const { return m_last_outcome; }

 private:
  void hook_enter(std::int64_t field, std::int64_t next);

  MToolBar* m_toolbar;
  ui::Handle m_toolbar_window;
  LoginOutcome m_last_outcome = LoginOutcome::UnknownUser;
  bool m_is_closed = false;
};

}  // namespace shell
