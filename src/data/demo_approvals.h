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
void append_demo_approvals(TableSession& session, const Date& today, std::string_view reply_mailbox);

}  // namespace data
