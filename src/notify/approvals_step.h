#pragma once

#include "data/wtable_session.h"

namespace notify {

class MAILSERVER;

// Run notification kinds 1 (requisition reminders), 3 (purchase approval requests) and 5 (personnel
// action approval requests) for the Center: its business, the site clock, its status field 501 and
// the outbox it queues into. The
// approval requests sign their reply tokens with the site's key, made in the program folder on first
// use; when it cannot be read the requests wait, with the reason in the status field.
void run_requisition_kind(MAILSERVER& center, data::TableSession& session);
void run_purchase_kind(MAILSERVER& center, data::TableSession& session);
void run_personnel_kind(MAILSERVER& center, data::TableSession& session);

}  // namespace notify
