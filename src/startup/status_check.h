#pragma once

#include <cstdint>
#include <ostream>

#include "data/clock.h"
#include "data/program_folder.h"

namespace startup {

// quarvelt-mailserver --status: what a monitoring check calls. Prints whether the server on `folder`
// is healthy, why not, and the health file HBEAT/MAILSERV.HEALTH with its times readable, without
// sending any mail. Healthy is: a health file whose last cycle is recent and which shows neither
// repeated errors nor a growing queue (data::judge_health), and a heartbeat the suite's other
// programs count as alive. Returns kExitOk when healthy, kExitFailure when not.
// `now` is seconds since the Unix epoch; `clock` reads the heartbeat's pseudo-seconds.
int print_status(const data::ProgramFolder& folder, std::int64_t now, const data::Clock& clock, std::ostream& out);

}  // namespace startup
