/*
 * Loads the e-mail settings from table DEFMAIL and copies them into the mail account that every
 * sender uses. LOAD_DEFMAIL reads the table's first row into the settings, frees the table, adds
 * the certificate settings and then calls fill_mail_account, which copies the values one field at
 * a time.
 */
#include "shell/frame_defmail.h"

#include <cmath>
#include <optional>

#include "data/use_table.h"
#include "startup/config_files.h"
#include "startup/defmail_settings.h"

namespace shell {
namespace {

std::optional<int> port_number(const data::Value& value) {
  if (!value.is_number()) return std::nullopt;
  // A numeric port is rounded to the nearest integer, e.g. 587.4 gives 587; a value that is not a
  // number leaves the port unset.
  return static_cast<int>(std::lround(value.number()));
}

}  // namespace

void fill_mail_account(const startup::Settings& s, transport::MailAccount& account) {
  account.XEMAILHOST = s.XEMAILHOST;
  account.XEMAILADDR = s.XEMAILADDR;
  account.XEMAILNAME = s.XEMAILNAME;
  account.XEMAIL_ID = s.XEMAIL_ID;
  account.XEMAILDEST = s.XEMAILDEST;
  account.XEMAILSEND = s.XEMAILSEND;
  account.XEMAILAUTH = s.XEMAILAUTH;
  account.XEMAIL_AU = s.XEMAIL_AU;
  account.XEMAIL_AP = s.XEMAIL_AP;
  account.XEMAIL_SMTP_PORT = port_number(s.XEMAIL_SMTP_PORT);
  account.XEMAIL_POP3_PORT = port_number(s.XEMAIL_POP3_PORT);
  // With certificate checking switched off, self-signed certificates are accepted.
  account.accept_self_signed = !s.mail_tls.verify_certificates;
  account.ca_file = s.mail_tls.ca_file;
}

void LOAD_DEFMAIL(startup::Settings& settings, data::TableSession& session, transport::MailAccount& account) {
  const std::unique_ptr<data::WDBTable> defmail = data::USE(session, {}, "DEFMAIL");
  defmail->GoTop();
  startup::load_mail_settings(*defmail, settings, startup::DefmailFields::startup);
  data::KILLTABLA(defmail.get());
  settings.mail_tls = startup::read_mail_tls(settings.program_folder);
  fill_mail_account(settings, account);
}

}  // namespace shell
