#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/wdbtable.h"
#include "notify/replies/reply_spool.h"
#include "notify/replies/reply_tasks.h"
#include "transport/mail_operations.h"

namespace notify::replies {

// One programmable mailbox (a MAIL_P row), trimmed.
struct Mailbox {
  std::string negocio, casillero, password, host, descrip;
  int imap = 0;  // 0 POP3, 1 IMAP (STARTTLS when offered), 2 IMAP over TLS.
  int port_in = 0;
  int tipo = 0;
};
Mailbox mailbox_of(const data::WDBTable& MAIL_P);

// What the poll needs from the Center: its mail engine, the mailbox table, the spool, the status
// fields and trace, and the analysis of one message under the mailbox's business.
struct PollContext {
  transport::MailEngineState& engine;
  const transport::MailAccount& account;  // TLS trust and time-outs; every port comes from MAIL_P.
  transport::EngineLoader load_engine;
  data::WDBTable& MAIL_P;
  ReplySpool& spool;
  // Writes status field `id` (501 status, 505 code, 506 date and time).
  std::function<void(int id, const std::string& text)> field;
  std::function<void(std::string_view label)> trace;
  std::function<std::string()> now_text;  // "dd/mm/yy HH:MM:SS".
  // Runs ANALIZA_TEXTOS on `text` with the mailbox's business made the Center's, and restores it.
  std::function<ReplyResult(const Mailbox& mailbox, std::string_view text)> analyse;
  // One line for the log.
  std::function<void(std::string_view line)> log;
  // Told as each message passes a point of its handling ("stored", "deleted", "analysed"); tests
  // stop the process there.
  std::function<void(std::string_view point)> on_message;
};

// Counts of one poll, for the log and the benchmark.
struct PollCounts {
  int fetched = 0;
  int analysed = 0;
  int failed = 0;
};

// RESPONDER: first analyses what the spool still holds from an earlier run, then polls every active
// mailbox of MAIL_P (order MAIL_P): each message is fetched whole, written to the spool, deleted on
// the server, and analysed from the spool. A mailbox that cannot be opened is reported in fields
// 501, 505 and 506 and skipped; a deletion that fails ends the poll (the spooled copy is dropped, the
// server still has the message). The poll does nothing while another mail connection of the process
// is open. No message box is ever shown: the engine is loaded quiet.
PollCounts RESPONDER(PollContext& context);

// Analyses the entries the spool holds (NEW and interrupted TRY), each at most twice in all.
PollCounts drain_spool(PollContext& context);

}  // namespace notify::replies
