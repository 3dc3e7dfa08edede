/*
 * Provides the "Envío de Archivo" dialog, which asks where a report file should go before it is
 * handed to the outbox. mail_report_file is the entry point. Without a desk it hands the file off
 * directly. With a desk it checks hand_off_refusal, proposes an address from USUARIOS when none
 * was given, asks through ask_file_recipient, calls hand_off_file and shows how the hand-off
 * ended. The dialog template is a resource script text, registered with the window system the
 * first time it is needed.
 */
#include "notify/file_mail_dialog.h"

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/number_format.h"
#include "base/text.h"
#include "data/use_table.h"
#include "notify/valid_email.h"
#include "ui/platform/messages.h"
#include "ui/platform/resource_script.h"

namespace notify {
namespace {

namespace up = ui::platform;

constexpr std::string_view kFileMailScript =
    R"rc(// A report file about to be e-mailed: where it is, to whom, and whether the notification server is up.
ENVIO_ARCHIVO DIALOGEX 0, 0, 268, 116
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Envío de Archivo"
FONT 8, "MS Shell Dlg", 400, 0, 0x1
BEGIN
    LTEXT           "Carpeta:", -1, 7, 9, 40, 8
    LTEXT           "", 402, 50, 9, 211, 8
    LTEXT           "Archivo:", -1, 7, 22, 40, 8
    LTEXT           "", 403, 50, 22, 211, 8
    LTEXT           "Enviar a:", -1, 7, 38, 40, 8
    EDITTEXT        401, 50, 36, 211, 12, ES_AUTOHSCROLL | WS_TABSTOP
    LTEXT           "", 404, 7, 58, 254, 8
    LTEXT           "", 405, 7, 69, 254, 8
    DEFPUSHBUTTON   "&OK", 1, 147, 94, 55, 14, WS_TABSTOP
    PUSHBUTTON      "Cancelar", 2, 206, 94, 55, 14, WS_TABSTOP
END
)rc";

constexpr std::string_view kCaption = "Envío de Archivo";

void add_template(up::WindowSystem& ws) {
  // Registered only once per window system. A script that fails to parse adds nothing.
  if (ws.resources().dialog("ENVIO_ARCHIVO")) return;
  auto script = up::ResourceScript::parse(kFileMailScript, "file_mail.rc");
  if (script) ws.add_resources(*script);
}

// Shows what was wrong with the person's answer and puts the focus back on the address.
void refuse(up::WindowSystem& ws, up::Handle dialog, std::string_view text) {
  ws.XMESSAGE_BOX(dialog, text, kCaption, up::MB_OK | up::MB_ICONEXCLAMATION);
  ws.SETFOCUS(ws.GETDLGITEM(dialog, kFileMailAddress));
}

}  // namespace

std::string_view file_mail_script() { return kFileMailScript; }

std::string proposed_address(data::TableSession& tables, std::string_view negocio, int user_number) {
  std::unique_ptr<data::WDBTable> users = data::USE(tables, {}, "USUARIOS", "USUARIO3");
  const int negocio_field = users->FieldPos("NEGOCIO");
  // The key is the trimmed business, padded to the width of the NEGOCIO column (15 when the table
  // has none), followed by user_number in four characters.
  const int width = negocio_field == 0 ? 15 : users->table().field(negocio_field).width;
  const std::string key = data::PADR(data::ALLTRIM(negocio), width) + data::STR(user_number, 4);
  // Empty when no user matches or the table has no EMAIL column. A non-text EMAIL also gives
  // empty.
  if (!users->Seek(data::Value(key)) || users->FieldPos("EMAIL") == 0) return "";
  const data::Value email = users->get("EMAIL");
  return email.is_text() ? data::ALLTRIM(email.text()) : "";
}

std::optional<std::string> ask_file_recipient(up::WindowSystem& ws, up::Handle owner,
                                              const FileHandOff& request) {
  add_template(ws);
  // The two state lines are computed once, from heartbeat_age, before the dialog opens.
  const std::array<std::string, 2> state = mailserver_state(request.heartbeat_age);
  std::string address;
  const std::int64_t result =
      ws.DIALOGBOX("ENVIO_ARCHIVO", owner,
                   [&](up::Handle dialog, up::MessageId message, const up::Param& wParam,
                       const up::Param&) -> std::int64_t {
                     if (message == up::WM_INITDIALOG) {
                       ws.SETDLGITEMTEXT(dialog, kFileMailFolder, request.file.parent_path().string() + "/");
                       ws.SETDLGITEMTEXT(dialog, kFileMailName, request.file.filename().string());
                       ws.SETDLGITEMTEXT(dialog, kFileMailState, state[0]);
                       ws.SETDLGITEMTEXT(dialog, kFileMailState2, state[1]);
                       ws.SETDLGITEMTEXT(dialog, kFileMailAddress, data::ALLTRIM(request.address));
                       return 1;
                     }
                     // Only button clicks are handled; every other message answers 0.
                     if (message != up::WM_COMMAND || up::C4W_HIWORD(wParam.number()) != up::BN_CLICKED)
                       return 0;
                     const std::int64_t id = up::C4W_LOWORD(wParam.number());
                     if (id == up::IDCANCEL) {
                       ws.ENDDIALOG(dialog, 0);
                       return 1;
                     }
                     if (id != up::IDOK) return 0;
                     const std::string typed = data::ALLTRIM(ws.GETDLGITEMTEXT(dialog, kFileMailAddress));
                     std::error_code ec;
                     // The address is checked before the file. The error_code overload makes an
                     // unreadable path count as missing. After a refusal the dialog stays open for
                     // another try.
                     if (!VALID_EMAIL(typed)) {
                       refuse(ws, dialog, "email inválido");
                     } else if (!std::filesystem::exists(request.file, ec)) {
                       refuse(ws, dialog, "Archivo no se encuentra en la dirección indicada");
                     } else {
                       address = typed;
                       ws.ENDDIALOG(dialog, 1);
                     }
                     return 1;
                   });
  // Only the OK path ends the dialog with 1. Cancel ends it with 0, and any other ending also
  // gives no address.
  if (result != 1) return std::nullopt;
  return address;
}

HandOffResult mail_report_file(const OutboxPlace& place, FileHandOff request,
                               const std::function<DirectSend(std::uint32_t recno)>& send_now,
                               const FileMailDesk* desk) {
  // Without a desk nothing is shown and nobody is asked.
  if (!desk) return hand_off_file(place, request, send_now);
  up::WindowSystem& ws = desk->ws;
  // A refusal is shown with a stop icon and returned as the only message; hand_off_file is not
  // called.
  if (std::optional<std::string> refusal = hand_off_refusal(request)) {
    ws.XMESSAGE_BOX(desk->owner, *refusal, kCaption, up::MB_OK | up::MB_ICONSTOP);
    HandOffResult refused;
    refused.messages.push_back(std::move(*refusal));
    return refused;
  }
  // An address is proposed only when none was given. The person can still change it in the dialog.
  if (data::ALLTRIM(request.address).empty())
    request.address = proposed_address(place.session, request.negocio, desk->user_number);
  const std::optional<std::string> address = ask_file_recipient(ws, desk->owner, request);
  // Cancel returns an empty result with nothing queued.
  if (!address) return {};
  request.address = *address;
  HandOffResult result = hand_off_file(place, request, send_now);
  // The dialog showed the server's state; the person is told how the hand-off ended.
  if (result.messages.size() > 1) {
    // Example: queued, not sent now, heartbeat 120 s old gives waits, so "Confirmación" with an
    // information icon. The same at 400 s gives went_wrong, so the caption with a stop icon.
    const bool waits = result.queued && !result.sent_now && request.heartbeat_age <= 300;
    const bool went_wrong = !result.queued || (!waits && !result.sent_now);
    ws.XMESSAGE_BOX(desk->owner, result.messages.back(), waits ? "Confirmación" : kCaption,
                    up::MB_OK | (went_wrong ? up::MB_ICONSTOP : up::MB_ICONINFORMATION));
  }
  return result;
}

}  // namespace notify
