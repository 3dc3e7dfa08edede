#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/date.h"
#include "data/wtable_session.h"
#include "notify/occupancy/occupancy_check.h"
#include "reports/xls_generator.h"

namespace notify::stock {

// What one run of the minimum-stock kind works on: the business, the moment (the Center's Last_Time
// after its clock guard), the folders, the outbox and where status lines go (field 501).
struct MinMaxRun {
  data::TableSession& session;
  std::string negocio;
  data::Date today;
  std::int64_t now = 0;
  std::filesystem::path temp_folder;      // where the spreadsheet is made
  std::filesystem::path send_folder;      // MAIL/SEND/: each recipient's copy
  std::filesystem::path day_starts_file;  // the schedule's record of started days
  occupancy::OccupancyOutbox& outbox;
  std::function<void(const std::string& text)> status;
  reports::XlsStamp stamp;
  std::string logo;  // the site's logo file (XLOGOFILE)
};

// The spreadsheet CALC_MIN_MAX wrote: its name in `folder`.
struct MinMaxFile {
  std::string name;
  std::filesystem::path folder;
};

// CALC_MIN_MAX: the articles of the business whose stock, with what is pending in purchase requests
// and purchase orders, stays below their minimum, written as a spreadsheet in the TEMP folder
// (grouped by product line and subline). Nothing (no file) when no article qualifies; an Error when
// the spreadsheet could not be saved.
data::Result<std::optional<MinMaxFile>> CALC_MIN_MAX(MinMaxRun& run);

struct MinMaxOutcome {
  bool computed = false;
  int queued = 0;
};

// DO_MIN_MAX: starts the day of the MAIL_MM rows it reaches and, when one is due, computes the list
// once and queues it to every due recipient with a valid address, each with a copy of its own of the
// spreadsheet in MAIL/SEND/ (the outbox deletes a file once delivered); the copy in TEMP is removed.
// A recipient is marked sent (LAST_TIME) only once its mail is queued.
MinMaxOutcome DO_MIN_MAX(MinMaxRun& run);

}  // namespace notify::stock
