#pragma once

#include "data/wtable_session.h"

namespace notify {

class MAILSERVER;

// Runs notification kind 2 (the occupancy mails) for the Center: its tables, business and schedule
// clock, its status field 501, and the outbox it queues into. The Center has already passed the
// clock guard and holds inDoCheck.
void run_occupancy_kind(MAILSERVER& center, data::TableSession& session);

}  // namespace notify
