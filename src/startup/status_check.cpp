/*
 * Reports a mail server's health for a monitoring check. It reads the health record from the
 * program folder and judges it against `now`. A healthy verdict is turned down when the
 * mail-server heartbeat is no longer alive. The verdict line is printed first, then each record
 * field, with times rendered by moment(), and the exit code follows the final verdict.
 */
#include "startup/status_check.h"

#include <ctime>
#include <string>

#include "data/health_file.h"
#include "data/heartbeat.h"
#include "startup/command_line.h"

namespace startup {

namespace {

// Turns epoch seconds into local time plus an age; zero or negative means the event never
// happened. For now = 1000 and seconds = 970 the tail reads " (30 s ago)".
std::string moment(std::int64_t seconds, std::int64_t now) {
  if (seconds <= 0) return "never";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text) + " (" + std::to_string(now - seconds) + " s ago)";
}

}  // namespace

int print_status(const data::ProgramFolder& folder, std::int64_t now, const data::Clock& clock, std::ostream& out) {
  const data::Result<data::HealthRecord> health = data::read_health(folder);
  // Without a readable health file nothing else is printed: the error text is the only detail and
  // the check fails.
  if (!health) {
    out << "not healthy: no health file (" << health.error().text << ")\n";
    return kExitFailure;
  }
  data::HealthVerdict verdict = data::judge_health(*health, now);
  const std::int64_t beat_age = data::GET_HEARTBEAT(folder, data::kMailServerBeat, clock);
  // The heartbeat can only overturn a healthy verdict; an unhealthy one keeps its own reason.
  if (verdict.is_healthy && !data::is_alive_beat(beat_age)) {
    verdict = {false, "stale heartbeat: HBEAT/MAILSERV.HBT is " + std::to_string(beat_age) + " s old"};
  }
  out << (verdict.is_healthy ? "healthy" : "not healthy: " + verdict.reason) << '\n';
  const data::HealthRecord& r = *health;
  out << "last cycle:      " << moment(r.last_cycle, now) << '\n'
      << "last send:       " << moment(r.last_send, now) << '\n'
      << "last poll:       " << moment(r.last_poll, now) << '\n'
      << "outbox waiting:  " << r.outbox_depth << '\n'
      << "given up:        " << r.given_up << '\n'
      << "failed cycles:   " << r.failed_cycles << '\n'
      << "growing cycles:  " << r.growing_cycles << '\n'
      << "cycle period:    " << r.cycle_seconds << " s\n"
      << "last error:      " << (r.last_error.empty() ? "none" : r.last_error) << '\n';
  return verdict.is_healthy ? kExitOk : kExitFailure;
}

}  // namespace startup
