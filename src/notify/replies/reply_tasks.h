#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "notify/approvals/approval_token.h"
#include "notify/outbox_queue.h"
#include "notify/replies/points_balance.h"

namespace notify::replies {

// The tasks a reply mailbox (MAIL_P->TIPO) is bound to.
enum ReplyTask : int {
  kForecast = 0,
  kPoints = 1,
  kSales = 2,
  kPurchaseApproval = 3,
  kActionApproval = 4,
  kSurvey = 5,
};

// What ANALIZA_TEXTOS needs: the mailbox's business and the Center's handles, the outbox, the clock of
// the answers, the site's token key and the senders the site's settings file lists for the mailbox.
struct ReplyContext {
  data::TableSession& session;
  std::string negocio;    // The mailbox's business, trimmed.
  std::string hotel;      // Its NEGOCIOS->DESCRIP.
  std::string casillero;  // The mailbox's user, trimmed.
  const OutboxPlace& outbox;
  data::Date today;
  std::string now;
  // The Center's handles the forecast and the points read.
  data::WDBTable& DEFMAIL;
  data::WDBTable& STAT_TIP;
  data::WDBTable& CLAS_ROM;
  data::WDBTable& MAIL_T;
  PointsTables points;
  // The key the approval tokens are checked with; null when it cannot be read (approvals then
  // change nothing).
  const approvals::SiteSecret* secret = nullptr;
  // Comma-separated addresses that may ask this mailbox for the forecast or the day's sales.
  std::string listed_senders;
  // One line for the log: why a message was ignored or refused.
  std::function<void(std::string_view)> log;
};

// How the analysis of one message ended. Every end but Failed means the message is dealt with.
enum class ReplyOutcome {
  Answered,  // Its task ran and queued its answer(s) or stored its data.
  Ignored,   // Not understood (no sender, a keyword or marker missing or empty): no answer.
  Refused,   // Understood but not allowed (unknown sender, forged approval): logged, maybe answered so.
};

struct ReplyResult {
  ReplyOutcome outcome = ReplyOutcome::Ignored;
  std::string reason;  // For the log; empty when answered.
};

// ANALIZA_TEXTOS: reads the decoded text of one message (see transport::read_message_text) for the
// mailbox's task and does what the task does. The text is upper-cased first. Throws only what the
// tables throw (a damaged file); every answer is queued through the outbox.
ReplyResult ANALIZA_TEXTOS(ReplyContext& context, std::string_view text, int task);

}  // namespace notify::replies
