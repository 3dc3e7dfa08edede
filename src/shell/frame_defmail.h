#pragma once

#include "data/wdbtable.h"
#include "startup/settings.h"
#include "transport/mail_operations.h"

namespace shell {

// Writes the e-mail globals into the account every sender uses, with the certificate settings of
// settings.mail_tls. The time-outs of `account` are kept.
void fill_mail_account(const startup::Settings& settings, transport::MailAccount& account);

// Opens DEFMAIL on `session`, loads its first row into the globals, reads the certificate settings
// of the program's own settings file (startup::read_mail_tls) and fills `account`. Throws
// RuntimeError when the table is missing.
void LOAD_DEFMAIL(startup::Settings& settings, data::TableSession& session, transport::MailAccount& account);

}  // namespace shell
