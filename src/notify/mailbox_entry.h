#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace notify {

// The tasks a programmable mailbox can carry, in the order of the edit dialog's list: the stored
// TIPO is the position in this list.
inline constexpr std::string_view kMailboxTasks[] = {
    "Envío de Pronóstico de Ocupación",
    "Envío de Puntos Canjeables",
    "Envío de Ventas Facturación del Día",
    "Autorización de Compras",
    "Autorización de Acciones de Personal",
    "Control de Encuestas",
};
inline constexpr int kMailboxTaskCount = static_cast<int>(std::size(kMailboxTasks));

// One mailbox as typed in the edit dialog, before it is stored in MAIL_P.
struct MailboxEntry {
  std::string description;  // DESCRIP
  std::string user;         // CASILLERO
  std::string password;     // PASSWORD, kept exactly as typed
  std::string host;         // HOST
  int protocol = 0;         // IMAP: 0 POP3, 1 IMAP, 2 IMAP through a local TLS tunnel
  std::string proxy_port;   // PORT_PROXY as typed
  std::string server_port;  // PORT_IN as typed
  std::string proxy_address;  // IP_PROXY
  std::string address;      // EMAIL
  std::string business;     // NEGOCIO: the chosen business's code; empty when none is chosen
  int task = -1;            // TIPO; -1 when none is chosen
  bool is_inactive = false; // INACTIVO
};

// A refused entry: the edit control to put the focus on and the message naming the field.
struct MailboxEntryError {
  int control = 0;
  std::string text;
};

// Tells whether a business code is a row of NEGOCIOS.
using BusinessExists = std::function<bool(std::string_view code)>;
// The width of each text field of MAIL_P in characters, by field name; a field absent from the map
// is not checked.
using FieldWidths = std::map<std::string, int, std::less<>>;

// Checks an entry before anything is stored: a user and a host are required, the host and the
// tunnel address must be host names or IP addresses, a typed port must be a whole number from 1 to
// 65535 (an empty port means none and is stored as 0), an address must be an e-mail address, the task
// one of the six and the business a row of NEGOCIOS, and no text may be longer than its field.
// Answers the first fault in the order of the dialog, or nothing when the entry may be stored.
std::optional<MailboxEntryError> check_mailbox_entry(const MailboxEntry& entry, const BusinessExists& exists,
                                                     const FieldWidths& widths);

// A port as typed: 0 for an empty text, else the number. Requires: check_mailbox_entry accepted it.
int typed_port(std::string_view text);

// True for a host name (labels of letters, digits and hyphens, separated by dots) or an IPv4 or
// IPv6 address.
bool is_host_name(std::string_view text);

}  // namespace notify
