#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/result.h"
#include "data/wdbtable.h"

namespace notify::occupancy {

// The weekly send-time schedule of a recipient row: one comma-separated list of times per weekday
// (L_HORA Monday … D_HORA Sunday) with LAST_DAY (the weekday of the row's last reset, 1 = Sunday) and
// LAST_TIME (seconds since midnight of its last mail that day). The occupancy mails (MAIL_T), the
// minimum-stock mail (MAIL_MM) and the tours mails (MAIL_R) share it.

// The times of a send-time list in seconds since midnight, in list order. Only the first entry and
// the 50 characters after the first comma are read, so a cut entry counts as what is left of it.
// Entries of 2 ("HH"), 5 ("HH:MM") or 8 ("HH:MM:SS") characters count once trimmed; any other length,
// and an entry with something other than digits in its digit places, is left out.
std::vector<std::int64_t> parse_send_times(std::string_view list);

// Whether a list has a time t with last_time < t < now (both strict): a time fires once a day, and
// the times that fell due between two evaluations give one mail.
bool is_due(std::string_view list, std::int64_t last_time, std::int64_t now);

// The field holding the list of a weekday (1 = Sunday "D_HORA" … 7 = Saturday "S_HORA").
std::string_view send_times_field(int weekday);

// Which rows the schedule has already started the day with, per row of one schedule table, kept in
// a small file so that a restart keeps it. LAST_DAY alone cannot tell today from the same weekday a
// week ago: a server stopped for seven days would keep last week's LAST_TIME and skip the day's
// mails. A row whose last start of day (here) was on another date is started again although its
// LAST_DAY names today's weekday. Rows this file does not know (a new row, a first run) are judged
// by LAST_DAY alone. The file holds one "record-number YYYYMMDD" line per row.
class DayStarts {
 public:
  // Reads `file`; a missing or unreadable file (or a malformed line) knows fewer rows, nothing more.
  explicit DayStarts(std::filesystem::path file);

  // The date the row was last seen started, if known.
  std::optional<data::Date> started(std::uint32_t recno) const;
  void mark(std::uint32_t recno, const data::Date& date);
  // Writes the file when something changed. An Error names the file; the memory keeps the marks.
  [[nodiscard]] data::Result<void> save();

 private:
  std::filesystem::path m_file;
  std::map<std::uint32_t, std::int32_t> m_days;
  bool m_changed = false;
};

// The start of a row's day: when LAST_DAY differs from today's weekday, or when `starts` saw the
// row started on another date, LAST_DAY := today's weekday and LAST_TIME := 0 under the record lock.
// Either way the row is marked started today. Answers whether it reset the row.
// Requires: `table` is on the row.
bool start_day(data::WDBTable& table, DayStarts& starts, const data::Date& today);

// Whether the current row of `table` is due at `now` on `today`'s weekday.
bool row_is_due(const data::WDBTable& table, const data::Date& today, std::int64_t now);

// LAST_TIME := `now` on the current row of `table`, under the record lock.
void mark_sent(data::WDBTable& table, std::int64_t now);

}  // namespace notify::occupancy
