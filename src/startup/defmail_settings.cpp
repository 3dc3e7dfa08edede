/*
 * Copies the mail fields of DEFMAIL's current row into the Settings globals and copes with sites
 * whose table lacks some fields. Each helper tests FieldPos before reading, so a missing field
 * yields "", 0 or an empty Value.
 */
#include "startup/defmail_settings.h"

#include <string>
#include <string_view>

#include "base/text.h"

namespace startup {
namespace {

// FieldPos answers 0 for a field the table lacks.
bool has_field(const data::WDBTable& table, std::string_view name) { return table.FieldPos(name) != 0; }

std::string raw_text(const data::WDBTable& table, std::string_view name) {
  return has_field(table, name) ? table.FieldGet(name).text() : std::string();
}

std::string trimmed_text(const data::WDBTable& table, std::string_view name) {
  return data::ALLTRIM(raw_text(table, name));
}

int number(const data::WDBTable& table, std::string_view name) {
  // The cast truncates toward zero, e.g. a stored 1.9 gives 1.
  return has_field(table, name) ? static_cast<int>(table.FieldGet(name).number()) : 0;
}

data::Value port(const data::WDBTable& table, std::string_view name) {
  // The port is kept as the stored Value, whatever its type.
  return has_field(table, name) ? table.FieldGet(name) : data::Value();
}

}  // namespace

void load_mail_settings(const data::WDBTable& defmail, Settings& settings, DefmailFields fields) {
  settings.XEMAILHOST = trimmed_text(defmail, "HOST");
  settings.XEMAILNAME = trimmed_text(defmail, "USERNAME");
  settings.XEMAILADDR = trimmed_text(defmail, "USERADDR");
  settings.XEMAIL_ID = trimmed_text(defmail, "ID_NAME");
  settings.XEMAILDEST = trimmed_text(defmail, "DESTINO");
  settings.XEMAILSEND = number(defmail, "SENDMAIL");
  settings.XEMAILAUTH = number(defmail, "AUTORIZA");
  settings.XEMAIL_AU = raw_text(defmail, "AUTH_USER");
  settings.XEMAIL_AP = raw_text(defmail, "AUTH_PASS");
  // A cycle load stops here, which leaves the ports and copy addresses from the startup load as
  // they were.
  if (fields == DefmailFields::cycle) return;
  settings.XEMAIL_SMTP_PORT = port(defmail, "SMTP_PORT");
  settings.XEMAIL_POP3_PORT = port(defmail, "POP3_PORT");
  settings.XEMAIL_CC1 = raw_text(defmail, "CC_CONF1");
  settings.XEMAIL_CC2 = raw_text(defmail, "CC_CONF2");
}

}  // namespace startup
