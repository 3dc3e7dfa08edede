/*
 * Judges a mailbox entry typed in the edit dialog before anything is stored. check_mailbox_entry
 * runs its checks in dialog order and returns the first fault, together with the control to focus.
 * It uses parsed_port for both ports, is_host_name for the host and the tunnel address, and
 * characters to measure text against the field widths. typed_port reuses parsed_port to turn an
 * accepted port text into the number that gets stored.
 */
#include "notify/mailbox_entry.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>

#include "base/text.h"
#include "notify/valid_email.h"

namespace notify {
namespace {

// Control identifiers of the edit dialog.
constexpr int kDescriptionEdit = 501;
constexpr int kUserEdit = 500;
constexpr int kPasswordEdit = 502;
constexpr int kHostEdit = 503;
constexpr int kProxyPortEdit = 504;
constexpr int kServerPortEdit = 505;
constexpr int kProxyAddressEdit = 506;
constexpr int kAddressEdit = 507;
constexpr int kBusinessList = 601;
constexpr int kTaskList = 602;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "Descripción" is 12 bytes
// but 11 characters.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Blank text is valid and means no port (0). Otherwise the trimmed text must parse whole as a
// decimal int in 1..65535, so " 25 " gives 25, while "25a", "+25", "0", "-1" and "70000" give
// nullopt.
std::optional<int> parsed_port(std::string_view text) {
  const std::string trimmed = data::ALLTRIM(std::string(text));
  if (trimmed.empty()) return 0;
  int value = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

// Checks one dot-separated label: 1 to 63 letters, digits or hyphens, not starting or ending with
// a hyphen.
bool is_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (const char c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

}  // namespace

bool is_host_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  const std::string copy(text);
  unsigned char address[16];
  // Numeric IPv4 and IPv6 forms are accepted before the label rules apply; the 16-byte buffer
  // holds either form.
  if (inet_pton(AF_INET, copy.c_str(), address) == 1 || inet_pton(AF_INET6, copy.c_str(), address) == 1) return true;
  std::string_view rest = text;
  // Checks every dot-separated label in turn; an empty label fails, so "mail..com" and a trailing
  // dot as in "mail.example.com." are refused.
  while (true) {
    const auto dot = rest.find('.');
    if (!is_label(rest.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    rest.remove_prefix(dot + 1);
  }
}

// Text that parsed_port refuses also yields 0, which is why check_mailbox_entry must have accepted
// the text first.
int typed_port(std::string_view text) { return parsed_port(text).value_or(0); }

std::optional<MailboxEntryError> check_mailbox_entry(const MailboxEntry& entry, const BusinessExists& exists,
                                                     const FieldWidths& widths) {
  // A field missing from widths is never too long.
  const auto too_long = [&widths](std::string_view field, std::string_view text) {
    const auto width = widths.find(field);
    return width != widths.end() && characters(text) > static_cast<std::size_t>(width->second);
  };
  // Called only after too_long returned true for the same field, so find always succeeds here.
  const auto longer = [&widths](std::string_view label, std::string_view field) {
    return std::string(label) + " el texto es más largo que el campo (" + std::to_string(widths.find(field)->second) +
           " caracteres)";
  };
  // The host, tunnel address and e-mail address are checked and measured trimmed, as store saves
  // them; description, user and password are measured as typed, though an all-blank user counts as
  // missing.
  const std::string host = data::ALLTRIM(entry.host);
  const std::string proxy_address = data::ALLTRIM(entry.proxy_address);
  const std::string address = data::ALLTRIM(entry.address);

  if (too_long("DESCRIP", entry.description)) return MailboxEntryError{kDescriptionEdit, longer("Descripción:", "DESCRIP")};
  if (!parsed_port(entry.proxy_port)) {
    return MailboxEntryError{kProxyPortEdit, "Puerto Proxy: debe ser un número entre 1 y 65535"};
  }
  if (!parsed_port(entry.server_port)) {
    return MailboxEntryError{kServerPortEdit, "Puerto Entrada: debe ser un número entre 1 y 65535"};
  }
  if (!proxy_address.empty() && !is_host_name(proxy_address)) {
    return MailboxEntryError{kProxyAddressEdit, "IP Proxy: no es un nombre de servidor ni una dirección IP"};
  }
  if (too_long("IP_PROXY", proxy_address)) return MailboxEntryError{kProxyAddressEdit, longer("IP Proxy:", "IP_PROXY")};
  if (!address.empty() && !VALID_EMAIL(address)) {
    return MailboxEntryError{kAddressEdit, "email: no es una dirección de correo válida"};
  }
  if (too_long("EMAIL", address)) return MailboxEntryError{kAddressEdit, longer("email:", "EMAIL")};
  if (data::ALLTRIM(entry.user).empty()) return MailboxEntryError{kUserEdit, "Usuario: falta el usuario del casillero"};
  if (too_long("CASILLERO", entry.user)) return MailboxEntryError{kUserEdit, longer("Usuario:", "CASILLERO")};
  if (host.empty()) return MailboxEntryError{kHostEdit, "Host: falta el servidor de correo"};
  if (!is_host_name(host)) return MailboxEntryError{kHostEdit, "Host: no es un nombre de servidor ni una dirección IP"};
  if (too_long("HOST", host)) return MailboxEntryError{kHostEdit, longer("Host:", "HOST")};
  if (too_long("PASSWORD", entry.password)) return MailboxEntryError{kPasswordEdit, longer("Password:", "PASSWORD")};
  // An empty business (nothing chosen) fails without calling exists.
  if (entry.business.empty() || !exists(entry.business)) {
    return MailboxEntryError{kBusinessList, "Negocio: elija un negocio existente"};
  }
  if (entry.task < 0 || entry.task >= kMailboxTaskCount) {
    return MailboxEntryError{kTaskList, "Tarea: elija una de las tareas de la lista"};
  }
  return std::nullopt;
}

}  // namespace notify
