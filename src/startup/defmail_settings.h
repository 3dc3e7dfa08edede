#pragma once

#include "data/wdbtable.h"
#include "startup/settings.h"

namespace startup {

// Which of DEFMAIL's fields a load copies into the mail globals.
enum class DefmailFields {
  // What the Center reloads at the start of every cycle: server, sender, error destination and
  // switch, authentication.
  cycle,
  // What the main frame loads at start-up: the cycle's fields plus the two ports and the two copy
  // addresses of confirmations and receipts.
  startup,
};

// Copies the mail settings of the current row of `defmail` into `settings`. A field the site's table
// lacks gives the neutral value: an empty port, "" text, 0 switch. Texts are trimmed except the
// authentication pair and the copy addresses, which are kept as stored (the transport trims the pair
// when it logs in; the settings dialog shows them as stored).
void load_mail_settings(const data::WDBTable& defmail, Settings& settings, DefmailFields fields);

}  // namespace startup
