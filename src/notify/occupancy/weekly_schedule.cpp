/*
 * Implements the weekly send-time schedule that the schedule tables share. It parses time lists,
 * tests a row's dueness against LAST_TIME, resets a row at the start of its day, and keeps the
 * DayStarts file that tells today from the same weekday a week ago. A walk calls start_day on each
 * row before row_is_due, then calls mark_sent once that row's mail is queued. DayStarts::save
 * writes the marks at most once per walk.
 */
#include "notify/occupancy/weekly_schedule.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "data/program_folder.h"
#include "data/record_lock.h"

namespace notify::occupancy {

namespace {

// Characters of the list read after its first comma.
constexpr std::size_t kReadAfterComma = 50;

// Seconds of "HH", "HH:MM" or "HH:MM:SS"; nothing for any other shape.
std::optional<std::int64_t> seconds_of_entry(std::string_view entry) {
  // "07:30" has 5 characters, so two parts are read, at offsets 0 and 3: 7·3600 + 30·60 = 27000.
  // The digits are not range-checked.
  if (entry.size() != 2 && entry.size() != 5 && entry.size() != 8) return std::nullopt;
  std::int64_t seconds = 0;
  constexpr std::int64_t kScale[] = {3600, 60, 1};
  for (std::size_t part = 0; part * 3 < entry.size(); ++part) {
    const std::size_t at = part * 3;
    // Each part after the first must follow a ':' in the character just before it.
    if (part > 0 && entry[at - 1] != ':') return std::nullopt;
    if (!std::isdigit(static_cast<unsigned char>(entry[at])) ||
        !std::isdigit(static_cast<unsigned char>(entry[at + 1]))) {
      return std::nullopt;
    }
    seconds += ((entry[at] - '0') * 10 + (entry[at + 1] - '0')) * kScale[part];
  }
  return seconds;
}

}  // namespace

std::vector<std::int64_t> parse_send_times(std::string_view list) {
  const std::string text = data::ALLTRIM(list);
  std::string_view read = text;
  const std::size_t comma = read.find(',');
  // substr stops at the end of the text, so a list with fewer than 50 characters after its first
  // comma is read whole.
  if (comma != std::string_view::npos) read = read.substr(0, comma + 1 + kReadAfterComma);
  std::vector<std::int64_t> times;
  while (true) {
    const std::size_t end = read.find(',');
    // On the last entry `end` is npos, and substr takes the rest of the text.
    const std::string entry = data::ALLTRIM(read.substr(0, end));
    if (const auto seconds = seconds_of_entry(entry)) times.push_back(*seconds);
    if (end == std::string_view::npos) break;
    read.remove_prefix(end + 1);
  }
  return times;
}

bool is_due(std::string_view list, std::int64_t last_time, std::int64_t now) {
  for (const std::int64_t t : parse_send_times(list)) {
    // For "08:00,12:00" with last_time 0 and now 13:00 (46800), 08:00 fires. Once LAST_TIME is
    // 46800, a check at 14:00 finds no time in (46800, 50400).
    if (last_time < t && t < now) return true;
  }
  return false;
}

std::string_view send_times_field(int weekday) {
  constexpr std::string_view kFields[] = {"D_HORA", "L_HORA", "K_HORA", "M_HORA",
                                          "J_HORA", "V_HORA", "S_HORA"};
  // An out-of-range weekday gives an empty field name, which row_is_due reads as not due.
  if (weekday < 1 || weekday > 7) return {};
  return kFields[weekday - 1];
}

DayStarts::DayStarts(std::filesystem::path file) : m_file(std::move(file)) {
  std::ifstream in(m_file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::uint32_t recno = 0;
    std::string date;
    // A line without a number and a date is skipped, as is one whose date parses blank, below.
    if (!(fields >> recno >> date)) continue;
    const data::Date day = data::STOD(date);
    if (!day.is_blank()) m_days[recno] = day.julian();
  }
}

std::optional<data::Date> DayStarts::started(std::uint32_t recno) const {
  const auto found = m_days.find(recno);
  if (found == m_days.end()) return std::nullopt;
  return data::Date::from_julian(found->second);
}

void DayStarts::mark(std::uint32_t recno, const data::Date& date) {
  auto [at, inserted] = m_days.emplace(recno, date.julian());
  // Marking a row again with the same date leaves m_changed unset, so save writes only after a
  // real change.
  if (!inserted && at->second == date.julian()) return;
  at->second = date.julian();
  m_changed = true;
}

data::Result<void> DayStarts::save() {
  if (!m_changed) return {};
  std::string text;
  for (const auto& [recno, julian] : m_days) {
    text += std::to_string(recno) + " " + data::DTOS(data::Date::from_julian(julian)) + "\n";
  }
  data::Result<void> written = data::replace_file_contents(m_file, text, data::InPlaceFallback::Allow);
  // The flag is cleared only on success, so a later save tries again with the marks still in
  // memory.
  if (written) m_changed = false;
  return written;
}

bool start_day(data::WDBTable& table, DayStarts& starts, const data::Date& today) {
  const int weekday = data::DOW(today);
  const std::uint32_t recno = table.RecNo();
  const std::optional<data::Date> seen = starts.started(recno);
  const bool new_weekday = table.get("LAST_DAY").number() != weekday;
  // A row the file does not know is never stale; only LAST_DAY can reset it.
  const bool stale = seen && *seen != today;
  // The mark is made whether or not the row is reset, so the file records every row the walk
  // reached today.
  starts.mark(recno, today);
  if (!new_weekday && !stale) return false;
  data::RecordLock lock{table};
  table.put("LAST_DAY", data::Value(weekday));
  table.put("LAST_TIME", data::Value(0));
  lock.commit();
  return true;
}

bool row_is_due(const data::WDBTable& table, const data::Date& today, std::int64_t now) {
  const std::string_view field = send_times_field(data::DOW(today));
  if (field.empty()) return false;
  return is_due(table.get(field).text(), static_cast<std::int64_t>(table.get("LAST_TIME").number()), now);
}

void mark_sent(data::WDBTable& table, std::int64_t now) {
  data::RecordLock lock{table};
  // LAST_TIME is stored as a number of seconds since midnight.
  table.put("LAST_TIME", data::Value(static_cast<double>(now)));
  lock.commit();
}

}  // namespace notify::occupancy
