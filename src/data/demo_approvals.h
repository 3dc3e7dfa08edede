#pragma once

#include <string_view>

#include "base/date.h"
#include "data/wtable_session.h"

namespace data {

// The demo hotel's approval data beside the purchase OC-0001 that the demo site holds at stage 0001:
// its lines and supplier, a second purchase stage with a purchase waiting at it, the register of
// approvers, and a requisition stage with a waiting requisition, its department and the person
// reminded of it; answers go to the programmable mailbox `reply_mailbox` (a MAIL_P->CASILLERO).
// Everything waits since yesterday, so the first cycle mails the approval requests and the reminder.
// Also appends the demo's personnel action (append_demo_personnel).
void append_demo_approvals(TableSession& session, const Date& today, std::string_view reply_mailbox);

// The demo hotel's payroll side: an employee with her vacation scheme, working time and vacation
// taken, two personnel action stages, and her vacation request waiting since yesterday at the second,
// whose approver answers to `reply_mailbox`. The first cycle mails its approval request, which shows
// her vacation balance.
void append_demo_personnel(TableSession& session, const Date& today, std::string_view reply_mailbox);

}  // namespace data
