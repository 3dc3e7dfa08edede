/*
 * Supplies the current date and time from three sources: the workstation's local clock, a manually
 * set clock that can be moved on, and the database server with the workstation clock as fallback.
 * ManualClock and the server path both turn second counts into "HH:MM:SS" through
 * time_text_of_seconds. ManualClock and N_DATETIME read such text back by fixed positions.
 * ServerClock keeps a pointer to the workstation clock that it does not own and hands each call to
 * GET_SERVERDATE or GET_SERVERTIME, which ask the server once per call. N_DATETIME maps a date and
 * a time onto a pseudo-second scale for ordering and differences, and XWAITMILLISEC blocks on the
 * monotonic clock.
 */
#include "data/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

#include "base/number_format.h"

namespace data {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kPseudoMonth = 31 * kSecondsPerDay;
constexpr std::int64_t kPseudoYear = 372 * kSecondsPerDay;
constexpr int kFirstPlausibleServerYear = 1700;  // Earlier years come from a server clock never set.

// A number read from `text` as the business code's VAL reads it, kept whole.
std::int64_t whole_number(std::string_view text) { return static_cast<std::int64_t>(VAL(text)); }

// Gives an empty view when `start` is at or past the end, where substr would throw or give
// nothing. A short text yields a shorter part, so "9:5" gives an empty seconds part, which counts
// as 0.
std::string_view part(std::string_view text, std::size_t start, std::size_t length) {
  return start < text.size() ? text.substr(start, length) : std::string_view{};
}

}  // namespace

Date WorkstationClock::today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the reentrant POSIX form and fills the caller's struct rather than a shared
  // static one. tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &local);
  return Date::from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string WorkstationClock::time_of_day() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A leap second (tm_sec 60) shows as :59, so the text always reads as a valid time.
  return time_text_of_seconds(local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59));
}

ManualClock::ManualClock(Date today, std::string time_of_day)
    : m_today(today), m_time(std::move(time_of_day)) {}

void ManualClock::set(Date today, std::string time_of_day) {
  m_today = today;
  m_time = std::move(time_of_day);
}

// Reads the stored text by position, adds the offset and splits the total into whole days and the
// second of the day. Example: "23:59:30" plus 45 gives 86415, which is one day on at "00:00:15".
// "00:00:10" minus 20 gives −10, which C++ division leaves as 0 days and −10 seconds; the
// adjustment below turns that into −1 day and 86390, so "23:59:50" on the day before.
void ManualClock::advance_seconds(std::int64_t seconds) {
  const std::int64_t now = whole_number(part(m_time, 0, 2)) * 3600 + whole_number(part(m_time, 3, 2)) * 60 +
                           whole_number(part(m_time, 6, 2));
  const std::int64_t total = now + seconds;
  std::int64_t days = total / kSecondsPerDay;
  std::int64_t rest = total % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  m_today = m_today + static_cast<std::int32_t>(days);
  m_time = time_text_of_seconds(rest);
}

// Reduces modulo a day and lifts negatives into range first, so −1 prints "23:59:59" and 3725
// prints "01:02:05". The 16-byte buffer holds the eight characters with room to spare.
std::string time_text_of_seconds(std::int64_t seconds) {
  std::int64_t s = seconds % kSecondsPerDay;
  if (s < 0) s += kSecondsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return text;
}

// An empty query and an absent answer both fall back to the workstation date. A present answer's
// date text is parsed with CTOD without further checks; ServerClock::today then screens out
// implausible years.
Date GET_SERVERDATE(const ServerClockQuery& server, const Clock& workstation) {
  if (!server) return workstation.today();
  const std::optional<ServerClockAnswer> answer = server();
  if (!answer) return workstation.today();
  return CTOD(answer->date_text);
}

std::string GET_SERVERTIME(const ServerClockQuery& server, const Clock& workstation) {
  if (!server) return workstation.time_of_day();
  const std::optional<ServerClockAnswer> answer = server();
  if (!answer || !std::isfinite(answer->milliseconds)) return workstation.time_of_day();
  // Whole seconds first, then hours modulo a day: an answer past midnight still reads as a time.
  const double seconds = std::floor(answer->milliseconds / 1000.0);
  // The bound keeps the conversion to a 64-bit integer in range, and non-finite values were turned
  // away above. Example: 90061000 ms gives 90061 s, printed modulo a day as "01:01:01".
  if (std::fabs(seconds) > 1e15) return workstation.time_of_day();
  return time_text_of_seconds(static_cast<std::int64_t>(seconds));
}

ServerClock::ServerClock(ServerClockQuery server, const Clock& workstation)
    : m_server(std::move(server)), m_workstation(&workstation) {}

Date ServerClock::today() const {
  const Date date = GET_SERVERDATE(m_server, *m_workstation);
  // The year check runs on every call, so a server clock that becomes set later is used from then
  // on.
  return date.year() < kFirstPlausibleServerYear ? m_workstation->today() : date;
}

std::string ServerClock::time_of_day() const { return GET_SERVERTIME(m_server, *m_workstation); }

// Example: 31 Jan 23:00:00 is 1 × 31 + 31 = 62 pseudo-days plus 82800 s, and 1 Feb 01:00:00 is 63
// days plus 3600 s, so N_DT_DIFF gives 10800, three hours. A month shorter than 31 days leaves a
// gap: 28 Feb to 1 Mar of a common year counts 94 − 90 = 4 days.
std::int64_t N_DATETIME(const Date& date, std::string_view time) {
  const std::int64_t hours = whole_number(part(time, 0, 2));
  const std::int64_t minutes = whole_number(part(time, 3, 2));
  const std::int64_t seconds = whole_number(part(time, 6, 2));
  return date.year() * kPseudoYear + date.month() * kPseudoMonth + date.day() * kSecondsPerDay +
         hours * 3600 + minutes * 60 + seconds;
}

// Positive when the second moment is the later one.
std::int64_t N_DT_DIFF(const Date& date1, std::string_view time1, const Date& date2, std::string_view time2) {
  return N_DATETIME(date2, time2) - N_DATETIME(date1, time1);
}

void XWAITMILLISEC(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  // Sleeping until the deadline blocks exactly as a busy wait would, without burning a core.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::this_thread::sleep_until(deadline);
}

}  // namespace data
