#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/wtable_session.h"
#include "notify/report_hand_off.h"
#include "ui/platform/window_system.h"

namespace notify {

// Control numbers of the "Envío de Archivo" dialog, for the display and for tests standing in for a
// person.
inline constexpr int kFileMailAddress = 401;  // the recipient's address (edit)
inline constexpr int kFileMailFolder = 402;   // the file's folder
inline constexpr int kFileMailName = 403;     // the file's name
inline constexpr int kFileMailState = 404;    // the notification server's state, first line
inline constexpr int kFileMailState2 = 405;   // second line (blank while the server is alive)

// The dialog's template, in the resource script language.
std::string_view file_mail_script();

// The address of a user of the business (USUARIOS, order USUARIO3, key business + STR(user, 4)),
// trimmed. "" when the user has no row or the table has no EMAIL field.
std::string proposed_address(data::TableSession& tables, std::string_view negocio, int user_number);

// Shows the modal "Envío de Archivo" dialog: the file's folder and name, the notification server's
// state as the heartbeat age in `request` gives it, and the address of `request` to accept or change.
// "&OK" ends the dialog only with a valid address ("email inválido") and a file that exists
// ("Archivo no se encuentra en la dirección indicada"); each refusal is a message box and the dialog
// stays open. Answers the trimmed address, or nothing when cancelled. Pumps messages.
std::optional<std::string> ask_file_recipient(ui::platform::WindowSystem& ws, ui::platform::Handle owner,
                                              const FileHandOff& request);

// The person at a desktop who sends a report file: the window the dialog belongs to, and the user
// whose address is proposed.
struct FileMailDesk {
  ui::platform::WindowSystem& ws;
  ui::platform::Handle owner = 0;
  int user_number = 0;
};

// Hands a report file to the outbox ("Excel && mail", "PDF && mail").
//
// Without a desk (the unattended server) this is hand_off_file(): the address comes from `request`
// and no one is asked. With a desk, a refused business, folder or name is shown in a message box and
// no dialog opens; otherwise the user's address from USUARIOS (or the request's, when it has one) is
// proposed in the "Envío de Archivo" dialog. Cancelling queues nothing and answers no message.
// Accepting hands the file off to the address given and shows the outcome in a message box: the
// confirmation (caption "Confirmación") while the server is alive, the result of sending at once
// when it is not, or the error. `messages` holds the same texts as without a desk. Pumps messages.
HandOffResult mail_report_file(const OutboxPlace& place, FileHandOff request,
                               const std::function<DirectSend(std::uint32_t recno)>& send_now,
                               const FileMailDesk* desk);

}  // namespace notify
