#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "data/program_folder.h"

namespace data {

// The mail server's health, beside its heartbeat: HBEAT/MAILSERV.HEALTH. The Notification Center
// rewrites it after every cycle; a monitoring check reads it (quarvelt-mailserver --status) without
// sending any mail. Times are seconds since the Unix epoch (0: never), so that a check on another
// time zone or a clock set back by the suite's date words still reads them right.
//
// The file is "key=value" lines, one per member below, in that order, and is replaced whole through
// a temporary file, so a reader never meets half of it.
struct HealthRecord {
  std::int64_t last_cycle = 0;         // End of the last cycle.
  std::int64_t last_send = 0;          // Last message the SMTP server accepted.
  std::int64_t last_poll = 0;          // Last poll of the reply mailboxes.
  std::int64_t outbox_depth = 0;       // Rows waiting (ENVIADO 0) after the last cycle.
  std::int64_t given_up = 0;           // Rows given up (ENVIADO 2).
  std::int64_t failed_cycles = 0;      // Cycles in a row whose dispatch ended with an error.
  std::int64_t growing_cycles = 0;     // Cycles in a row whose outbox grew while nothing was sent.
  std::int64_t cycle_seconds = 60;     // The cycle period.
  std::string last_error;              // The last error's text; empty while none was seen.
};

// Where the health file is.
std::filesystem::path health_file_path(const ProgramFolder& folder);

// Writes the record; an Error naming the file when it could not be written (the old file then stays).
[[nodiscard]] Result<void> write_health(const ProgramFolder& folder, const HealthRecord& record);
// Reads it; an Error when the file is missing or holds no last_cycle line.
[[nodiscard]] Result<HealthRecord> read_health(const ProgramFolder& folder);

// Whether the server counts as healthy at `now`, and why not.
struct HealthVerdict {
  bool is_healthy = false;
  std::string reason;  // "ok", or what is wrong.
};

// Limits of a healthy server: a cycle within three periods (at least the heartbeat's 300 s), fewer
// than this many failed cycles in a row, and an outbox that has not grown for this many cycles in a
// row without anything being sent.
inline constexpr std::int64_t kFailedCyclesLimit = 5;
inline constexpr std::int64_t kGrowingCyclesLimit = 10;

HealthVerdict judge_health(const HealthRecord& record, std::int64_t now);

// The record as the file holds it.
std::string health_text(const HealthRecord& record);

}  // namespace data
