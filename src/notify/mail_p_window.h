#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "notify/mailbox_entry.h"
#include "ui/add2browse.h"
#include "ui/dialog_owner.h"
#include "ui/wdiag.h"

namespace notify {

// The maintenance of the programmable mailboxes: every MAIL_P row in a grid ("Casillero",
// "Descripción"), and, through the frame's "Editar" menu while the window is active, adding,
// changing and deleting one row with the edit dialog "ADD_MAIL_P". What the edit dialog stores is
// checked first (check_mailbox_entry); a refused entry stores nothing and leaves the dialog open
// on the faulty field.
class MAIL_P final : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  static constexpr std::int64_t kListId = 700;
  static constexpr int kMenuKey = 4687;

  // The edit dialog's modes.
  enum class EditMode { add = 0, modify = 1 };

  // Builds the window on `owner`; `business` is the frame's current business (the menu is rebuilt
  // with it). Without the resource "MAIL_P" the object has no window (the operator was told); a
  // missing MAIL_P or NEGOCIOS table throws data::RuntimeError.
  // Requires: `session` outlives the window.
  MAIL_P(const ui::DialogOwner& owner, data::TableSession& session, data::Value business);
  ~MAIL_P() override;

  // The "Editar" operations. Each runs the edit dialog modally (or the question of a deletion) and
  // answers whether a row was stored or deleted.
  bool ADD_MAIL() { return CtrlAgregar(EditMode::add); }
  bool MOD_MAIL() { return CtrlAgregar(EditMode::modify); }
  bool DEL_MAIL();

  ui::WBLISTBOX* grid() const { return m_grid; }
  data::WDBTable* mailboxes() const { return m_mail_p.get(); }
  const data::Value& Negocio() const { return m_business; }

  void SHOW_MENU() override;
  void HIDE_MENU() override;

 protected:
  bool browse_dialog_is_active() const override { return is_active(); }
  data::TableSession* browse_session() const override { return m_session; }
  ui::Answer OnCOMMAND(const ui::platform::Param& wParam, const ui::platform::Param& lParam) override;
  ui::Answer OnNCDESTROY(const ui::platform::Param& wParam, const ui::platform::Param& lParam) override;

 private:
  void AbrirBases();
  void CerrarBases();
  void MontarColumnas(ui::WBLISTBOX& grid);
  void ConfigBrow(ui::WBLISTBOX& grid);
  bool CtrlAgregar(EditMode mode);

  // The edit dialog's parts.
  void fill_edit_dialog(ui::platform::Handle dialog, EditMode mode);
  MailboxEntry read_edit_dialog(ui::platform::Handle dialog);
  bool business_exists(std::string_view code);
  void store(const MailboxEntry& entry, EditMode mode);
  FieldWidths text_widths() const;

  data::TableSession* m_session;
  data::Value m_business;
  std::unique_ptr<data::WDBTable> m_mail_p;
  std::unique_ptr<data::WDBTable> m_negocios;
  std::vector<std::string> m_business_codes;  // Combo1: the codes of the business list, in its order.
  ui::WBLISTBOX* m_grid = nullptr;
};

// Opens the mailboxes window for `business`: what "Casilleros Programables" (command 4687) runs.
// The host keeps the window object until its window is gone.
MAIL_P& open_mailboxes(const ui::DialogOwner& owner, data::TableSession& session, const data::Value& business);

}  // namespace notify
