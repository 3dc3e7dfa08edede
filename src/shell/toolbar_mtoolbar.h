#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/value.h"
#include "shell/session_login.h"
#include "ui/control_ccombobox.h"
#include "ui/flatbtn.h"
#include "ui/wdialog.h"
#include "ui/wedit.h"

namespace shell {

class Principal;

// The toolbar strip of the main frame ("TOOLBAR"): the business selector 601 over NEGOCIOS, the
// read-only field 999 with the abbreviation of the user of the session, and the flat button 236 that
// opens the on-screen keyboard. Choosing another business opens the business-change dialog; only a
// user accepted there changes the session, the menu and the current business (XU_COMP). When the
// site switches scheduled prices on (F_INV->PREC_AUTO 1), its timer applies the due price lists of
// the business in force every 30 seconds.
//
// The strip cannot be closed. Built by the frame; it keeps the frame (and the frame it) for the life
// of the process.
class MToolBar : public ui::WDIALOG {
 public:
  // Builds the strip from resource `resource_name` on the frame, fills the selector, loads the text
  // replacements of the first business and starts the price timer when the site asks for it.
  MToolBar(Principal& frame, std::string_view resource_name);
  ~MToolBar() override;

  // Fills the selector from NEGOCIOS (DESCRIP shown, {CODIGO, LOGO, LOGO2} as cargo) and selects the
  // first entry.
  void LOAD_NEGOCIOS();
  // The code of the selected business; sets XLOGOFILE and XLOGO2 from its logos. Empty when the
  // selector is empty.
  data::Value RET_NEGOCIO();
  data::Value GET_NEGOCIO() { return RET_NEGOCIO(); }
  // Selects the first entry (nothing given) or the first with that code, and makes it the business in
  // force. A code the list lacks leaves the selection and the business in force as they were.
  void SETNEGOCIO(const data::Value& code = {});
  // The selector's reaction: a changed selection (code 1) opens the business-change dialog.
  void PROC_NEGOCIOS(int code);
  // Puts the session of user `name` in the selected business in force (no name: nothing changes).
  void LOAD_DERECHOS(const data::Value& name);
  // XTRADUCT := the text replacements of a business.
  void LOAD_TRADUCT(const data::Value& business);
  // The exchange-rate reminder of the business in force.
  void CHECK_CAMBIO();
  // Applies the due scheduled price lists of the business in force (only while switched on).
  void CHEQUEA_PRECIOS();
  // Opens the on-screen keyboard for the control that had the focus; does nothing when nobody sees
  // the screen.
  void GO_TECLADO();
  int GET_ACTIVO() const;
  // The strip's height in pixels.
  int Height() const;

  Principal& frame() const { return *m_frame; }
  // Failed log-in attempts this program counts (see AttemptCounts).
  AttemptCounts& attempts() { return m_attempts; }
  // The business-change dialog's window while one is open, else 0.
  ui::Handle change_dialog() const { return m_change_dialog; }
  void set_change_dialog(ui::Handle window) { m_change_dialog = window; }

  ui::CCOMBOBOX oNegocios;
  ui::WEdit oUser;
  ui::FLATBTN oKeyboard;
  data::Value Cur_Neg;
  data::Value uName;
  bool I_am_Out = true;
  int Prec_Auto = 0;

 private:
  std::int64_t handler(int level, ui::Handle window, ui::platform::MessageId message,
                       const ui::platform::Param& wParam, const ui::platform::Param& lParam);
  void on_confirmed();
  void on_cancelled();
  bool has_table(std::string_view name) const;

  Principal* m_frame;
  AttemptCounts m_attempts;
  ui::Handle m_change_dialog = 0;
};

}  // namespace shell
