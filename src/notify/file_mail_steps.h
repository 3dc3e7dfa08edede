#pragma once

#include "data/wtable_session.h"

namespace notify {

class MAILSERVER;

// Runs notification kind 4 (the minimum-stock spreadsheet) for the Center: its business and schedule
// clock, its status field 501, and the outbox it queues into. The Center has already passed the clock
// guard.
void run_min_max_kind(MAILSERVER& center, data::TableSession& session);

// Runs notification kind 6 (the daily tours and income report, mailed on the MAIL_R schedule).
void run_tours_kind(MAILSERVER& center, data::TableSession& session);

// Runs notification kind 7 (the meals of checked-in tours posted to restaurant accounts).
void run_menus_kind(MAILSERVER& center, data::TableSession& session);

}  // namespace notify
