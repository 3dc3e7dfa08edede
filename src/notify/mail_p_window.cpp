/*
 * Runs the MAIL_P maintenance window. The constructor opens MAIL_P and NEGOCIOS, builds the grid
 * over MAIL_P and creates the window, and OnNCDESTROY closes both tables again. Adding and
 * changing a row both go through CtrlAgregar, which runs the modal "ADD_MAIL_P" dialog in four
 * stages. fill_edit_dialog loads the controls and rebuilds m_business_codes, read_edit_dialog
 * turns the controls into a MailboxEntry, check_mailbox_entry judges it with business_exists and
 * text_widths, and only an accepted entry reaches store. read_edit_dialog maps the business
 * combo's position back through m_business_codes, so fill_edit_dialog must have run for the same
 * dialog first.
 */
#include "notify/mail_p_window.h"

#include <cmath>

#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "ui/dialog_box.h"
#include "ui/dialog_host.h"
#include "ui/platform/messages.h"

namespace notify {

using namespace ui::platform;

namespace {

constexpr std::int64_t kDescriptionEdit = 501;
constexpr std::int64_t kUserEdit = 500;
constexpr std::int64_t kPasswordEdit = 502;
constexpr std::int64_t kHostEdit = 503;
constexpr std::int64_t kProxyPortEdit = 504;
constexpr std::int64_t kServerPortEdit = 505;
constexpr std::int64_t kProxyAddressEdit = 506;
constexpr std::int64_t kAddressEdit = 507;
// The protocol radios are 211 to 213, one for each stored IMAP value from 0 to 2, so kPop3Radio +
// protocol names the radio; for example, IMAP 2 checks 213.
constexpr std::int64_t kPop3Radio = 211;
constexpr std::int64_t kImapTunnelRadio = 213;
constexpr std::int64_t kBusinessList = 601;
constexpr std::int64_t kTaskList = 602;
constexpr std::int64_t kInactiveCheck = 1001;

constexpr std::string_view kTextFields[] = {"CASILLERO", "DESCRIP", "PASSWORD", "HOST", "IP_PROXY", "EMAIL"};

// Any value that is not text reads as an empty string, and text loses its surrounding blanks, so
// callers can compare codes without padding.
std::string trimmed_field(const data::WDBTable& table, std::string_view field) {
  const data::Value value = table.FieldGet(field);
  return value.is_text() ? data::ALLTRIM(value.text()) : std::string();
}

// Rounds to the nearest int, so 1.6 gives 2; a value that is not a number reads as 0, which the
// edit dialog shows as POP3 and as no port.
int number_field(const data::WDBTable& table, std::string_view field) {
  const data::Value value = table.FieldGet(field);
  return value.is_number() ? static_cast<int>(std::lround(value.number())) : 0;
}

// A stored port as the edit shows it: the whole number, or nothing for 0 (no port), which the
// check of the entry would refuse as typed.
std::string port_text(int value) { return value == 0 ? std::string() : std::to_string(value); }

}  // namespace

MAIL_P::MAIL_P(const ui::DialogOwner& owner, data::TableSession& session, data::Value business)
    : m_session(&session), m_business(std::move(business)) {
  // Without the "MAIL_P" resource the constructor stops here: no table is opened and m_grid stays
  // null, which is why CtrlAgregar and DEL_MAIL check m_mail_p and OnCOMMAND checks m_grid.
  if (!Init(owner, "MAIL_P")) return;
  // The tables open before the grid is built because WBLISTBOX_INIT binds the grid to *m_mail_p.
  AbrirBases();
  ui::WBLISTBOX& grid = WBLISTBOX_INIT(ws(), hWnd(), kListId, *m_mail_p, "MAIL_P");
  m_grid = &grid;
  MontarColumnas(grid);
  ConfigBrow(grid);
  CREATE("MAIL_P");
}

MAIL_P::~MAIL_P() = default;

void MAIL_P::AbrirBases() {
  // NEGOCIOS is opened without a named order; business_exists and fill_edit_dialog both walk it
  // from the top and do not depend on its order.
  m_mail_p = data::USE(*m_session, this, "MAIL_P", "MAIL_P");
  m_negocios = data::USE(*m_session, this, "NEGOCIOS");
}

void MAIL_P::CerrarBases() {
  data::KILLTABLA(m_mail_p.get());
  data::KILLTABLA(m_negocios.get());
}

void MAIL_P::MontarColumnas(ui::WBLISTBOX& grid) {
  AGREGARCOL(grid, *m_mail_p, "Casillero", "CASILLERO", std::string(40, 'X'));
  AGREGARCOL(grid, *m_mail_p, "Descripción", "DESCRIP");
}

void MAIL_P::ConfigBrow(ui::WBLISTBOX& grid) {
  grid.SHOWNUMBERS = false;
  grid.BOXCURSOR = false;
  grid.AUTOLITE = false;
  grid.MAKE3D = false;
  grid.MIMICBUTTON = false;
  grid.SHOWFOCUS = true;
  grid.AUTOSIZE = true;
  grid.USERMOVE = false;
  grid.USERSIZE = false;
  ui::BrowMarksOptions marks;
  marks.is_search_off = true;
  BrowMarks(grid, std::move(marks));
}

// Points the frame's menu at this window's key with this object as its target; HIDE_MENU clears
// both but still passes the business.
void MAIL_P::SHOW_MENU() { host().MenuSet(kMenuKey, this, m_business); }

void MAIL_P::HIDE_MENU() { host().MenuSet(0, nullptr, m_business); }

ui::Answer MAIL_P::OnCOMMAND(const Param& wParam, const Param&) {
  const std::int64_t id = C4W_LOWORD(wParam.number());
  const std::int64_t code = C4W_HIWORD(wParam.number());
  // A selection change in the grid's list moves the table cursor to match, and answering 1 marks
  // the message handled; every other command gets the empty Answer.
  if (id == kListId && code == LBN_SELCHANGE && m_grid) {
    m_grid->sync_selection();
    return 1;
  }
  return {};
}

ui::Answer MAIL_P::OnNCDESTROY(const Param&, const Param&) {
  // Pairs with AbrirBases in the constructor: both tables are closed as the window goes away.
  CerrarBases();
  return {};
}

FieldWidths MAIL_P::text_widths() const {
  FieldWidths widths;
  // Each DBStruct entry is a list whose element 0 is the field name and element 2 its width, so a
  // DESCRIP entry of width 40 gives widths["DESCRIP"] = 40; every field is listed, but
  // check_mailbox_entry looks up only the ones it names.
  for (const data::Value& field : m_mail_p->DBStruct()) {
    const data::ValueList& parts = field.list();
    widths[parts.at(0).text()] = static_cast<int>(parts.at(2).number());
  }
  return widths;
}

bool MAIL_P::business_exists(std::string_view code) {
  const std::string wanted = data::ALLTRIM(std::string(code));
  // Linear scan comparing trimmed codes, so " H1 " matches "H1"; it moves the NEGOCIOS cursor and
  // leaves it on the match or at end of file.
  for (m_negocios->GoTop(); !m_negocios->Eof(); m_negocios->Skip()) {
    if (trimmed_field(*m_negocios, "CODIGO") == wanted) return true;
  }
  return false;
}

void MAIL_P::fill_edit_dialog(Handle dialog, EditMode mode) {
  WindowSystem& windows = ws();
  data::WDBTable& row = *m_mail_p;
  // With the cursor off every row, as in an empty table, no field is read: the protocol falls to 0
  // (POP3), no business is selected and the task stays unselected.
  const bool on_row = !row.Eof();
  // Only modify copies the row's texts, ports and inactive flag into the controls; add leaves them
  // blank but still takes its protocol, business and task from the current row.
  if (mode == EditMode::modify && on_row) {
    windows.SETDLGITEMTEXT(dialog, kDescriptionEdit, trimmed_field(row, "DESCRIP"));
    windows.SETDLGITEMTEXT(dialog, kUserEdit, trimmed_field(row, "CASILLERO"));
    windows.SETDLGITEMTEXT(dialog, kPasswordEdit, trimmed_field(row, "PASSWORD"));
    windows.SETDLGITEMTEXT(dialog, kHostEdit, trimmed_field(row, "HOST"));
    windows.SETDLGITEMTEXT(dialog, kProxyPortEdit, port_text(number_field(row, "PORT_PROXY")));
    windows.SETDLGITEMTEXT(dialog, kServerPortEdit, port_text(number_field(row, "PORT_IN")));
    windows.SETDLGITEMTEXT(dialog, kProxyAddressEdit, trimmed_field(row, "IP_PROXY"));
    windows.SETDLGITEMTEXT(dialog, kAddressEdit, trimmed_field(row, "EMAIL"));
    windows.SENDDLGITEMMESSAGE(dialog, kInactiveCheck, BM_SETCHECK,
                               number_field(row, "INACTIVO") == 1 ? BST_CHECKED : BST_UNCHECKED);
  }
  // Both modes start from the row under the cursor: its protocol, business and task.
  const int protocol = on_row ? number_field(row, "IMAP") : 0;
  // A stored protocol outside 0..2 leaves all three radios unchecked; read_edit_dialog then
  // reports -1 and store keeps the stored IMAP value.
  if (protocol >= 0 && protocol <= 2) {
    windows.CHECKRADIOBUTTON(dialog, kPop3Radio, kImapTunnelRadio, kPop3Radio + protocol);
  }
  const std::string row_business = on_row ? trimmed_field(row, "NEGOCIO") : std::string();
  // Rebuilt on every opening, so that the combo's index i always maps to m_business_codes[i] for
  // this dialog.
  m_business_codes.clear();
  for (m_negocios->GoTop(); !m_negocios->Eof(); m_negocios->Skip()) {
    const std::string code = trimmed_field(*m_negocios, "CODIGO");
    windows.SENDDLGITEMMESSAGE(dialog, kBusinessList, CB_ADDSTRING, 0, Param::text(trimmed_field(*m_negocios, "DESCRIP")));
    // The selection index is taken before push_back, so it equals the combo position just added;
    // for example, a match on the third row selects index 2.
    if (code == row_business) {
      windows.SENDDLGITEMMESSAGE(dialog, kBusinessList, CB_SETCURSEL, static_cast<std::int64_t>(m_business_codes.size()));
    }
    m_business_codes.push_back(code);
  }
  // The task combo lists kMailboxTasks in order, so its index is the stored TIPO; a TIPO outside
  // 0..kMailboxTaskCount-1, or -1 when off every row, leaves nothing selected.
  for (const std::string_view task : kMailboxTasks) {
    windows.SENDDLGITEMMESSAGE(dialog, kTaskList, CB_ADDSTRING, 0, Param::text(std::string(task)));
  }
  const int task = on_row ? number_field(row, "TIPO") : -1;
  if (task >= 0 && task < kMailboxTaskCount) windows.SENDDLGITEMMESSAGE(dialog, kTaskList, CB_SETCURSEL, task);
}

MailboxEntry MAIL_P::read_edit_dialog(Handle dialog) {
  WindowSystem& windows = ws();
  MailboxEntry entry;
  entry.description = windows.GETDLGITEMTEXT(dialog, kDescriptionEdit);
  entry.user = windows.GETDLGITEMTEXT(dialog, kUserEdit);
  entry.password = windows.GETDLGITEMTEXT(dialog, kPasswordEdit);
  entry.host = windows.GETDLGITEMTEXT(dialog, kHostEdit);
  entry.proxy_port = windows.GETDLGITEMTEXT(dialog, kProxyPortEdit);
  entry.server_port = windows.GETDLGITEMTEXT(dialog, kServerPortEdit);
  entry.proxy_address = windows.GETDLGITEMTEXT(dialog, kProxyAddressEdit);
  entry.address = windows.GETDLGITEMTEXT(dialog, kAddressEdit);
  entry.protocol = -1;
  // Scans all three radios, so the highest checked one wins; if none is checked the value stays
  // -1, which store reads as "keep the stored value".
  for (int protocol = 0; protocol <= 2; ++protocol) {
    if (windows.SENDDLGITEMMESSAGE(dialog, kPop3Radio + protocol, BM_GETCHECK) == BST_CHECKED) entry.protocol = protocol;
  }
  const std::int64_t business = windows.SENDDLGITEMMESSAGE(dialog, kBusinessList, CB_GETCURSEL);
  // A negative selection (nothing chosen) or an index past the codes leaves business empty, and
  // check_mailbox_entry refuses an empty business.
  if (business >= 0 && business < static_cast<std::int64_t>(m_business_codes.size())) {
    entry.business = m_business_codes[static_cast<std::size_t>(business)];
  }
  const std::int64_t task = windows.SENDDLGITEMMESSAGE(dialog, kTaskList, CB_GETCURSEL);
  // No selection maps to -1, which check_mailbox_entry refuses as outside the task list.
  entry.task = task >= 0 ? static_cast<int>(task) : -1;
  entry.is_inactive = windows.SENDDLGITEMMESSAGE(dialog, kInactiveCheck, BM_GETCHECK) == BST_CHECKED;
  return entry;
}

void MAIL_P::store(const MailboxEntry& entry, EditMode mode) {
  data::WDBTable& row = *m_mail_p;
  // Add writes into a new record and modify into the current one; every put happens under the
  // lock, which commit completes.
  data::RecordLock lock(row, mode == EditMode::add ? data::LockTarget::NewRecord : data::LockTarget::CurrentRecord);
  row.put("DESCRIP", data::Value(entry.description));
  // With no protocol radio checked (-1), the row keeps its IMAP value instead of storing -1.
  row.put("IMAP", data::Value(entry.protocol >= 0 ? entry.protocol : number_field(row, "IMAP")));
  // typed_port turns an empty port into 0; it relies on check_mailbox_entry having already
  // accepted the text.
  row.put("PORT_PROXY", data::Value(typed_port(entry.proxy_port)));
  row.put("PORT_IN", data::Value(typed_port(entry.server_port)));
  // Addresses, user and host are stored trimmed, the same way check_mailbox_entry measured them;
  // description and password are stored exactly as typed.
  row.put("IP_PROXY", data::Value(data::ALLTRIM(entry.proxy_address)));
  row.put("EMAIL", data::Value(data::ALLTRIM(entry.address)));
  row.put("CASILLERO", data::Value(data::ALLTRIM(entry.user)));
  row.put("HOST", data::Value(data::ALLTRIM(entry.host)));
  row.put("PASSWORD", data::Value(entry.password));
  row.put("NEGOCIO", data::Value(entry.business));
  row.put("TIPO", data::Value(entry.task));
  row.put("INACTIVO", data::Value(entry.is_inactive ? 1 : 0));
  lock.commit();
}

bool MAIL_P::CtrlAgregar(EditMode mode) {
  // There is nothing to edit when the tables were never opened, or when modify finds no current
  // row.
  if (!m_mail_p) return false;
  if (mode == EditMode::modify && m_mail_p->Eof()) return false;
  // Remembers the row that was current when the dialog opened, so it can be restored if the edit
  // is abandoned.
  const std::uint32_t row_before = m_mail_p->RecNo();
  bool stored = false;
  // The dialog procedure answers 1 for messages it handles and 0 for the rest; it ends the dialog
  // only on Cancel or on an OK whose entry was accepted.
  const std::int64_t result =
      ui::DIALOG_BOX(host(), "ADD_MAIL_P",
                     [this, mode, &stored](Handle dialog, MessageId message, const Param& wParam,
                                           const Param&) -> std::int64_t {
                       WindowSystem& windows = ws();
                       if (message == WM_INITDIALOG) {
                         fill_edit_dialog(dialog, mode);
                         return 1;
                       }
                       if (message != WM_COMMAND) return 0;
                       const std::int64_t id = C4W_LOWORD(wParam.number());
                       if (id == IDCANCEL) {
                         windows.ENDDIALOG(dialog, IDCANCEL);
                         return 1;
                       }
                       if (id != IDOK) return 0;
                       const MailboxEntry entry = read_edit_dialog(dialog);
                       if (const auto fault = check_mailbox_entry(
                               entry, [this](std::string_view code) { return business_exists(code); },
                               text_widths())) {
                         // A refused entry shows its message and moves the focus to the faulty
                         // control without ending the dialog, so the operator can correct it and
                         // press OK again.
                         windows.XMESSAGE_BOX(dialog, fault->text, "Advertencia", MB_OK | MB_ICONEXCLAMATION);
                         windows.SETFOCUS(windows.GETDLGITEM(dialog, fault->control));
                         return 1;
                       }
                       store(entry, mode);
                       // Set only after store returns, so an exception from store leaves stored
                       // false.
                       stored = true;
                       windows.ENDDIALOG(dialog, IDOK);
                       return 1;
                     });
  if (!stored) {
    // A modify that did not end with OK puts the cursor back on the row it started from.
    if (result != IDOK && mode == EditMode::modify) m_mail_p->GoTo(row_before);
    return false;
  }
  if (m_grid) m_grid->REFRESHALL();
  return true;
}

bool MAIL_P::DEL_MAIL() {
  if (!m_mail_p || m_mail_p->Eof()) return false;
  // Anything but OK in the confirmation leaves the row untouched.
  if (MSGBOX("Desea borrar el mail programado?", "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  {
    data::RecordLock lock(*m_mail_p);
    m_mail_p->Delete();
    lock.commit();
  }
  // After a deletion the cursor steps to the next row, or to the last row when the deleted one was
  // last, so the grid keeps a current row.
  m_mail_p->Skip();
  if (m_mail_p->Eof()) m_mail_p->GoBottom();
  if (m_grid) m_grid->REFRESHALL();
  return true;
}

MAIL_P& open_mailboxes(const ui::DialogOwner& owner, data::TableSession& session, const data::Value& business) {
  // The host takes ownership of the new window object, and the returned reference stays valid for
  // as long as the host keeps it.
  return owner.host().adopt(std::make_unique<MAIL_P>(owner, session, business));
}

}  // namespace notify
