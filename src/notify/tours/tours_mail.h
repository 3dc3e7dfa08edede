#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/date.h"
#include "base/result.h"
#include "data/wtable_session.h"
#include "notify/occupancy/occupancy_check.h"

namespace notify::tours {

// What one run of the tours report mail works on.
struct ToursMailRun {
  data::TableSession& session;
  std::string negocio;
  data::Date today;
  std::int64_t now = 0;                   // the Center's Last_Time after its clock guard
  std::filesystem::path temp_folder;      // where the report is written
  std::filesystem::path day_starts_file;  // the schedule's record of started days
  occupancy::OccupancyOutbox& outbox;
  std::function<void(const std::string& text)> status;
  // Writes the report and answers its file name in temp_folder (REP_ITOURS in unattended mode).
  std::function<data::Result<std::string>()> report;
};

struct ToursMailOutcome {
  bool due = false;
  int queued = 0;
};

// DO_CHECK_TOURS: starts the day of the MAIL_R rows it reaches; when one is due, every due recipient
// with a valid address gets a report file of its own as the attachment of the generic notification,
// and is marked sent (LAST_TIME) once its mail is queued. A recipient whose address is refused stays
// due; a report that cannot be written is named in the status and its recipient stays due.
ToursMailOutcome DO_CHECK_TOURS(ToursMailRun& run);

}  // namespace notify::tours
