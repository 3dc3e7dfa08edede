#pragma once

#include "data/wtable_session.h"

namespace notify {

class MAILSERVER;
struct CenterServices;

// Runs the reply poll for the Center: the spool in REPLIES/ of the program folder, the mailboxes of
// MAIL_P, the Center's status fields and trace, and the answers through its outbox. While one
// mailbox's messages are analysed the Center's business is that mailbox's; it is restored after each
// message, whatever happened. Log lines go to REPLIES/REPLIES.LOG (and the status echo, when there is
// one).
void run_reply_poll(MAILSERVER& center, CenterServices& services);

}  // namespace notify
