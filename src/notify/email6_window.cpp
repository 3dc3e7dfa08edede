/*
 * Implements the DEFMAIL settings dialog, driven by the kFields table. fill copies the table's
 * first row into the controls. SAVE_DATOS checks the ports, writes every field back under a record
 * lock, reloads the process-wide mail settings and then calls refresh_account. TEST_IT builds an
 * account from the screen through screen_account, loads an engine of its own, connects, sends one
 * message to the error destination and disconnects. Each stage is reported through show_progress
 * into a temporary wait window. The DEFMAIL table is opened in the constructor and closed in
 * OnNCDESTROY.
 */
#include "notify/email6_window.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"
#include "startup/defmail_settings.h"
#include "startup/settings.h"
#include "ui/dialog_host.h"
#include "ui/platform/messages.h"
#include "transport/engine_codes.h"
#include "ui/wpushbutton.h"

namespace notify {

using namespace ui::platform;

namespace {

// How a field moves between row and control. On fill, text is right-trimmed, trimmed_text is
// trimmed on both sides, a port is shown as a whole number and a check becomes the box state. On
// save, both text kinds are stored exactly as typed.
enum class FieldKind { text, trimmed_text, port, check };

struct SettingsField {
  std::int64_t id;
  std::string_view field;
  FieldKind kind;
  std::string_view label;
};

constexpr std::int64_t kTestButton = 201;
constexpr std::int64_t kOutgoingPortEdit = 517;
constexpr std::int64_t kIncomingPortEdit = 518;

// The dialog's fields in the order of the dialog.
constexpr SettingsField kFields[] = {
    {501, "HOST", FieldKind::text, "Servidor Saliente:"},
    {502, "POP3", FieldKind::text, "Servidor Entrante:"},
    {kOutgoingPortEdit, "SMTP_PORT", FieldKind::port, "Puerto Saliente:"},
    {kIncomingPortEdit, "POP3_PORT", FieldKind::port, "Puerto Entrante:"},
    {521, "D_STUNNEL", FieldKind::trimmed_text, "Directorio Stunnel:"},
    {503, "USERNAME", FieldKind::text, "Usuario x Defecto:"},
    {504, "USERADDR", FieldKind::text, "e-Mail x Defecto:"},
    {514, "CC_CONF1", FieldKind::text, "C.C. Confirmación 1:"},
    {515, "CC_CONF2", FieldKind::text, "C.C. Confirmación 2:"},
    {1002, "AUTORIZA", FieldKind::check, "Servidor requiere Autenticación"},
    {512, "AUTH_USER", FieldKind::text, "Usuario:"},
    {513, "AUTH_PASS", FieldKind::text, "Passwrd:"},
    {1001, "SENDMAIL", FieldKind::check, "Transmitir automáticamente Errores por e-mail"},
    {505, "DESTINO", FieldKind::text, "Destino para Errores:"},
    {506, "ID_NAME", FieldKind::text, "ID Cliente:"},
    {507, "NEGOCIO_H", FieldKind::text, "Negocio para Mails Programados:"},
    {508, "CLASE_HOT", FieldKind::text, "Clase Habitación Mails Programados:"},
    {510, "CLASE_ROT1", FieldKind::text, "Rótulo:"},
    {509, "CLASE_HOT2", FieldKind::text, "Clase 2 Habitación Mails Progs:"},
    {511, "CLASE_ROT2", FieldKind::text, "Rótulo:"},
};

constexpr std::string_view kTestSubject = "Confirmacion de Configuracion SMTP";
constexpr std::string_view kTestBody =
    "Si le llegó este mail, tiene correctamente definido los parámetros de envío de mails (SMTP)";

std::string right_trimmed(std::string text) {
  // For an empty or all-space text, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A port as typed: 0 for an empty text, the number for a whole number from 0 to 65535, nothing else.
std::optional<int> typed_port(std::string_view typed) {
  // Worked cases: " 587 " gives 587. "58a" fails because parsing stops before 'a'. "70000" is over
  // the range. "-1" parses but is refused as below 0.
  const std::string text = data::ALLTRIM(std::string(typed));
  if (text.empty()) return 0;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) return std::nullopt;
  return value;
}

std::string code_in_ten(int code) {
  char text[16];
  // Right-aligned in 10 columns, e.g. -3 becomes eight spaces then "-3". The 16-byte buffer holds
  // any int.
  std::snprintf(text, sizeof text, "%10d", code);
  return text;
}

}  // namespace

EMAIL6::EMAIL6(const ui::DialogOwner& owner, data::TableSession& session, MailSettingsServices services,
               data::Value business)
    : m_session(&session), m_services(std::move(services)), m_business(std::move(business)) {
  // Without the resource the constructor stops here, so DEFMAIL is never opened and no handlers
  // are added.
  if (!Init(owner, "F_MAIL")) return;
  AbrirBases();
  fill();
  // Only a click runs the action. The handler answers 1 for every notification code of the button.
  Add(Make<ui::WPushButton>(IDOK), [](ui::WDIALOG& dialog, ui::WControlWindow&, int code) -> std::int64_t {
    if (code == BN_CLICKED) static_cast<EMAIL6&>(dialog).SAVE_DATOS();
    return 1;
  });
  Add(Make<ui::WPushButton>(kTestButton), [](ui::WDIALOG& dialog, ui::WControlWindow&, int code) -> std::int64_t {
    if (code == BN_CLICKED) static_cast<EMAIL6&>(dialog).TEST_IT();
    return 1;
  });
  CREATE("F_MAIL");
}

EMAIL6::~EMAIL6() = default;

void EMAIL6::AbrirBases() { m_defmail = data::USE(*m_session, this, "DEFMAIL", "DEFMAIL"); }

void EMAIL6::CerrarBases() { data::KILLTABLA(m_defmail.get()); }

ui::Answer EMAIL6::OnNCDESTROY(const Param&, const Param&) {
  CerrarBases();
  return {};
}

void EMAIL6::fill() {
  data::WDBTable& defmail = *m_defmail;
  defmail.GoTop();
  // On an empty table every field is skipped, and so is any column this site's table lacks
  // (FieldPos 0). Those controls keep what the resource gave them.
  const bool has_row = !defmail.Eof();
  WindowSystem& windows = ws();
  for (const SettingsField& field : kFields) {
    if (!has_row || defmail.FieldPos(field.field) == 0) continue;
    const data::Value value = defmail.FieldGet(field.field);
    switch (field.kind) {
      case FieldKind::text:
        windows.SETDLGITEMTEXT(hWnd(), field.id, right_trimmed(value.is_text() ? value.text() : std::string()));
        break;
      case FieldKind::trimmed_text:
        windows.SETDLGITEMTEXT(hWnd(), field.id, data::ALLTRIM(value.is_text() ? value.text() : std::string()));
        break;
      case FieldKind::port:
        windows.SETDLGITEMTEXT(hWnd(), field.id,
                               std::to_string(value.is_number() ? std::lround(value.number()) : 0L));
        break;
      case FieldKind::check:
        windows.SENDDLGITEMMESSAGE(hWnd(), field.id, BM_SETCHECK,
                                   value.is_number() && std::lround(value.number()) == 1 ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
  }
}

bool EMAIL6::SAVE_DATOS() {
  WindowSystem& windows = ws();
  const Handle dialog = hWnd();
  // Every port is checked before the row is touched, so a refusal stores nothing.
  for (const SettingsField& field : kFields) {
    // Valid ports and non-port fields pass. The first bad port stops the save with a message and
    // puts the focus on that edit.
    if (field.kind != FieldKind::port || typed_port(windows.GETDLGITEMTEXT(dialog, field.id))) continue;
    windows.XMESSAGE_BOX(dialog, std::string(field.label) + " debe ser un número entre 0 y 65535", "Advertencia",
                         MB_OK | MB_ICONEXCLAMATION);
    windows.SETFOCUS(windows.GETDLGITEM(dialog, field.id));
    return false;
  }
  data::WDBTable& defmail = *m_defmail;
  defmail.GoTop();
  // An empty table means a new record is locked and appended. Its NEGOCIO is the business, or
  // empty text when the business is not text.
  const bool is_new = defmail.Eof();
  {
    data::RecordLock lock(defmail, is_new ? data::LockTarget::NewRecord : data::LockTarget::CurrentRecord);
    if (is_new) defmail.put("NEGOCIO", m_business.is_text() ? m_business : data::Value(std::string()));
    for (const SettingsField& field : kFields) {
      if (defmail.FieldPos(field.field) == 0) continue;  // A site's table without it keeps the default.
      switch (field.kind) {
        case FieldKind::text:
        case FieldKind::trimmed_text:
          defmail.put(field.field, data::Value(windows.GETDLGITEMTEXT(dialog, field.id)));
          break;
        case FieldKind::port:
          // The dereference relies on the check loop above, which refused every port typed_port
          // rejects. An empty edit stores 0.
          defmail.put(field.field, data::Value(*typed_port(windows.GETDLGITEMTEXT(dialog, field.id))));
          break;
        case FieldKind::check:
          defmail.put(field.field,
                      data::Value(windows.SENDDLGITEMMESSAGE(dialog, field.id, BM_GETCHECK) == BST_CHECKED ? 1 : 0));
          break;
      }
    }
    // The lock is committed and released at the end of this block, before the settings are
    // reloaded from the row.
    lock.commit();
  }
  // The reload reads the row just written. refresh_account runs only after it, so the account is
  // rebuilt from the saved values.
  startup::load_mail_settings(defmail, startup::settings(), startup::DefmailFields::startup);
  if (m_services.refresh_account) m_services.refresh_account();
  ENDDIALOG(IDOK);
  return true;
}

transport::MailAccount EMAIL6::screen_account() {
  WindowSystem& windows = ws();
  const Handle dialog = hWnd();
  const auto text = [&](std::int64_t id) { return data::ALLTRIM(windows.GETDLGITEMTEXT(dialog, id)); };
  // Starts from the process account so its certificate and time-out switches carry over. Each mail
  // field is replaced by the trimmed text of its control.
  transport::MailAccount account = m_services.account;
  account.XEMAILAUTH = windows.SENDDLGITEMMESSAGE(dialog, 1002, BM_GETCHECK) == BST_CHECKED ? 1 : 0;
  account.XEMAIL_AU = text(512);
  account.XEMAIL_AP = text(513);
  account.XEMAIL_ID = text(506);
  account.XEMAILHOST = text(501);
  account.XEMAILNAME = text(503);
  account.XEMAILADDR = text(504);
  account.XEMAILDEST = text(505);
  const auto port = [&](std::int64_t id) -> std::optional<int> {
    const std::optional<int> typed = typed_port(windows.GETDLGITEMTEXT(dialog, id));
    // A port of 0 (also what an empty edit gives) becomes no port at all, so the account sets no
    // explicit port for that direction.
    return typed.value_or(0) != 0 ? typed : std::nullopt;
  };
  account.XEMAIL_SMTP_PORT = port(kOutgoingPortEdit);
  account.XEMAIL_POP3_PORT = port(kIncomingPortEdit);
  return account;
}

void EMAIL6::show_progress(Handle wait, const std::string& text) {
  m_progress.push_back(text);
  if (wait) ws().SETWINDOWTEXT(wait, text);
  // After the wait window is updated, the host gets a turn through LocalExec before the next slow
  // step starts.
  host().LocalExec();
}

int EMAIL6::TEST_IT() {
  WindowSystem& windows = ws();
  const Handle dialog = hWnd();
  m_progress.clear();
  // The test does not go through SAVE_DATOS, so the ports are checked here too. A bad one returns
  // kEngineNotLoaded before any wait window exists.
  for (const std::int64_t id : {kOutgoingPortEdit, kIncomingPortEdit}) {
    if (typed_port(windows.GETDLGITEMTEXT(dialog, id))) continue;
    const std::string_view label = id == kOutgoingPortEdit ? "Puerto Saliente:" : "Puerto Entrante:";
    windows.XMESSAGE_BOX(dialog, std::string(label) + " debe ser un número entre 0 y 65535", "Advertencia",
                         MB_OK | MB_ICONEXCLAMATION);
    return transport::kEngineNotLoaded;
  }
  // The wait window: a line across the foot of the dialog, gone when the test ends.
  const Rect client = windows.GETCLIENTRECT(dialog);
  // The wait window sits 6 units from the left, 30 above the client bottom, 22 tall and two thirds
  // as wide, e.g. a 600-wide client gives 400.
  const Handle wait = windows.CREATEWINDOW("Static", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 6, client.bottom - 30,
                                           client.width() * 2 / 3, 22, dialog, 0);
  show_progress(wait, "Programando Parámetros...");

  const transport::MailAccount account = screen_account();
  transport::MailEngineState engine;
  std::string failure;
  // The engine reports errors through the callback into failure, which the steps below then
  // extend.
  transport::MailContext mail{engine, account, startup::settings().program_folder.root(),
                              [&failure](const std::string& text) { failure = text; }, m_services.load_engine};
  show_progress(wait, "Conectando a: " + account.XEMAILDEST);
  // If LOADSEE fails, code stays kEngineNotLoaded. A message appears only if the callback set a
  // failure text.
  int code = transport::kEngineNotLoaded;
  if (transport::LOADSEE(mail, false)) {
    code = transport::CONNECTSEE(mail, false, true);
    // A negative connect code skips the send. Disconnect follows only a successful connect, and
    // FREESEE follows every successful load.
    if (code >= 0) {
      show_progress(wait, "Enviando email a: " + account.XEMAILDEST);
      code = transport::SENDMAILSEE(mail, account.XEMAILDEST, "", "", kTestSubject, kTestBody);
      if (code < 0) failure = "Error SMTP Send: " + code_in_ten(code);
      transport::DISCONNECTSEE(mail, false);
    } else {
      failure = "Error SMTP Connect, maybe bad authentication: " + code_in_ten(code);
    }
    // The engine's own description of the code, asked for with a 400-character limit, is appended
    // after the prefix when it is not empty.
    if (code < 0 && engine.XSEE32LIB) {
      std::string text;
      engine.XSEE32LIB->seeErrorText(0, code, text, 400);
      if (!text.empty()) failure += " " + text;
    }
    transport::FREESEE(mail);
  }
  // Checked first because the wait window, a child of the dialog, may already be gone.
  if (windows.ISWINDOW(wait)) windows.DESTROYWINDOW(wait);
  if (code < 0 && !failure.empty()) windows.XMESSAGE_BOX(dialog, failure, "Error", MB_OK | MB_ICONSTOP);
  return code;
}

EMAIL6& open_mail_settings(const ui::DialogOwner& owner, data::TableSession& session, MailSettingsServices services,
                           const data::Value& business) {
  return owner.host().adopt(std::make_unique<EMAIL6>(owner, session, std::move(services), business));
}

}  // namespace notify
