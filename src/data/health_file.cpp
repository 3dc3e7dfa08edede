/*
 * Writes, reads and judges the mail server's health record as "key=value" lines. write_health
 * renders the record with health_text and replaces the file whole. read_health reads the file back
 * line by line in any key order and requires a last_cycle line. judge_health turns a record and
 * the current time into a verdict, checking staleness first, then failed cycles, then growing
 * cycles, and reports the first check that fails.
 */
#include "data/health_file.h"

#include <algorithm>
#include <charconv>

namespace data {

namespace {

// The byte limit read_health passes to read_file_start.
constexpr std::size_t kHealthFileLimit = 16 * 1024;

// One line per value; line breaks in an error text would start a false key, so they become blanks.
std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line;
}

// from_chars must consume the whole value, so "12x", an empty value or a leading '+' all fail. The
// key is then skipped and the member keeps its default.
bool read_number(std::string_view text, std::int64_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::filesystem::path health_file_path(const ProgramFolder& folder) { return folder.find("HBEAT/MAILSERV.HEALTH"); }

std::string health_text(const HealthRecord& r) {
  return "last_cycle=" + std::to_string(r.last_cycle) + "\n" + "last_send=" + std::to_string(r.last_send) + "\n" +
         "last_poll=" + std::to_string(r.last_poll) + "\n" + "outbox_depth=" + std::to_string(r.outbox_depth) +
         "\n" + "given_up=" + std::to_string(r.given_up) + "\n" +
         "failed_cycles=" + std::to_string(r.failed_cycles) + "\n" +
         "growing_cycles=" + std::to_string(r.growing_cycles) + "\n" +
         "cycle_seconds=" + std::to_string(r.cycle_seconds) + "\n" + "last_error=" + one_line(r.last_error) + "\n";
}

Result<void> write_health(const ProgramFolder& folder, const HealthRecord& record) {
  const std::filesystem::path file = health_file_path(folder);
  std::error_code ec;
  // The error is ignored here: if the folder cannot be made, replace_file_contents fails and
  // returns its own Error.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Unlike the heartbeat, which passes InPlaceFallback::Allow, this write refuses the in-place
  // fallback.
  return replace_file_contents(file, health_text(record), InPlaceFallback::Refuse, Durability::Lazy);
}

Result<HealthRecord> read_health(const ProgramFolder& folder) {
  const std::filesystem::path file = health_file_path(folder);
  Result<std::string> text = read_file_start(file, kHealthFileLimit);
  if (!text) return text.error();
  HealthRecord record;
  bool has_cycle = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // The last line needs no trailing newline. Once no '\n' remains, rest becomes empty and the
    // loop ends.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // Handled before number parsing because its value is free text. It is taken verbatim,
    // including an empty value.
    if (key == "last_error") {
      record.last_error = std::string(value);
      continue;
    }
    std::int64_t number = 0;
    // A value that does not parse leaves the member at its default, for example cycle_seconds
    // stays 60.
    if (!read_number(value, number)) continue;
    if (key == "last_cycle") {
      record.last_cycle = number;
      has_cycle = true;
    } else if (key == "last_send") {
      record.last_send = number;
    } else if (key == "last_poll") {
      record.last_poll = number;
    } else if (key == "outbox_depth") {
      record.outbox_depth = number;
    } else if (key == "given_up") {
      record.given_up = number;
    } else if (key == "failed_cycles") {
      record.failed_cycles = number;
    } else if (key == "growing_cycles") {
      record.growing_cycles = number;
    } else if (key == "cycle_seconds") {
      record.cycle_seconds = number;
    }
  }
  // A file without a parsable last_cycle, such as an empty one, is reported as an Error (code 1)
  // rather than as a record with last_cycle 0.
  if (!has_cycle) return unexpected(1, file.string() + " holds no last_cycle line");
  return record;
}

HealthVerdict judge_health(const HealthRecord& r, std::int64_t now) {
  // With cycle_seconds 60 the limit is max(300, 180) = 300 s; with 200 it is 600 s.
  const std::int64_t limit = std::max<std::int64_t>(300, 3 * r.cycle_seconds);
  // When last_cycle lies in the future, age is negative and the stale check passes.
  const std::int64_t age = now - r.last_cycle;
  if (age > limit) {
    return {false, "stale: the last cycle ended " + std::to_string(age) + " s ago (limit " + std::to_string(limit) +
                       " s)"};
  }
  if (r.failed_cycles >= kFailedCyclesLimit) {
    return {false, "repeated errors: " + std::to_string(r.failed_cycles) + " cycles in a row failed (" +
                       r.last_error + ")"};
  }
  if (r.growing_cycles >= kGrowingCyclesLimit) {
    return {false, "growing queue: the outbox grew for " + std::to_string(r.growing_cycles) +
                       " cycles in a row without a message sent (" + std::to_string(r.outbox_depth) + " waiting)"};
  }
  return {true, "ok"};
}

}  // namespace data
