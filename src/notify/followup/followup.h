#pragma once

#include <functional>
#include <string>

#include "data/clock.h"
#include "notify/followup/quote_mail.h"

namespace notify {

// What the follow-up step works on. The handles are the caller's; the step changes the order of
// CENC_RES and moves every handle.
struct FollowUpContext {
  QuoteTables tables;
  const OutboxPlace& outbox;
  const data::Clock& clock;  // XDATE() and XTIME().
  std::string negocio;       // The Center's business.
  std::string currency_symbol;  // Of the hotel's reservation currency.
  std::string cc1, cc2;      // XEMAIL_CC1, XEMAIL_CC2.
  std::function<void(const std::string& text)> status;  // The Center's field 501.
};

// FOLLOWUP: the three follow-up steps of the business's quotes, step 1, 2 and 3 in this order,
// each through its own order (FOLLOW1..3: business + the step's state). A pending step (state 1)
// of a quote without an address becomes 9; one that is due becomes 2 after its mail (message 2,
// 3 or 4 of the quote mail builder) was queued, and the third also closes the quote (ESTADO 2);
// each change in one locked update with the stamp "dd/mm/yy HH:MM:SS". A step is due when the
// text of its due date (YYYYMMDD) and time, trimmed, is not greater than today's followed by the
// time now, compared over its own length: a step without date and time is due at once, and one
// due at "14:30" today is due from 14:30:00 on. A time that is no time, such as "25:99", is not
// due on its own day and is due from the next day on.
//
// A mail that cannot be built (no template for the quote's type) leaves the step pending and is
// shown in field 501; it is tried again every cycle until the type gets its template.
void FOLLOWUP(const FollowUpContext& context);

// Whether a step with `due_date` (DTOS text) and `due_time` is due at `today` (DTOS) and `now`.
bool follow_up_is_due(std::string_view due_date, std::string_view due_time, std::string_view today,
                      std::string_view now);

}  // namespace notify
