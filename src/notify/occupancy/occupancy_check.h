#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/result.h"
#include "data/wdbtable.h"
#include "data/wtable_session.h"
#include "notify/occupancy/calc_stat1.h"
#include "reports/xls_generator.h"

namespace notify::occupancy {

// A mail built from a template and a list (the arguments of SEND_REGLAS that the occupancy mails use).
struct TemplateMail {
  std::string negocio, hotel, to, subject, usuario;
  std::string titulo1, titulo2, rotulo1, rotulo2;
  PlaceholderList pairs;
  std::string template_name;
  std::string images;  // Empty: the outbox's default.
  int cr_tipo = 0;
};

// A file sent as the attachment of the generic notification (the arguments of SEND_NOTIFICATION).
struct FileMail {
  std::string negocio, hotel, to, subject, usuario;
  std::string texto1, texto2, titulo1, titulo2;
  std::string attachment;         // File name in `attachment_folder`.
  std::string attachment_folder;  // Ends in a separator.
  int delete_after = 1;
};

// The outbox as the occupancy mails use it; the Center gives its own. A queue call answers an Error
// when nothing was queued.
class OccupancyOutbox {
 public:
  virtual ~OccupancyOutbox() = default;
  virtual bool VALID_EMAIL(std::string_view address) const = 0;
  [[nodiscard]] virtual data::Result<void> queue_template(const TemplateMail& mail) = 0;
  [[nodiscard]] virtual data::Result<void> queue_file(const FileMail& mail) = 0;
};

// What one run of the occupancy kind works on: the Center's open tables (on their own orders), its
// business, the moment of the run, where the report files go, where the schedule remembers the
// starts of its days, and where status lines go (the Center's field 501).
struct OccupancyRun {
  data::TableSession& session;
  data::WDBTable& DEFMAIL;  // On the settings row.
  data::WDBTable& STAT_TIP;
  data::WDBTable& NEGOCIOS;
  data::WDBTable& CLAS_ROM;
  data::WDBTable& TIPO_ROM;
  data::WDBTable& F_HOTEL;
  data::WDBTable& F_HOTEL4;
  std::string negocio;
  data::Date today;
  std::int64_t now = 0;  // The Center's Last_Time, seconds since midnight, after its clock guard.
  std::filesystem::path temp_folder;
  std::filesystem::path day_starts_file;
  OccupancyOutbox& outbox;
  std::function<void(const std::string& text)> status;
  reports::XlsStamp stamp;
};

// What a run did, for the Center's trace and for tests.
struct OccupancyOutcome {
  bool forecast_computed = false;
  int forecasts_queued = 0;
  int reports_queued = 0;
  int alerts_queued = 0;
};

// DO_CHECK: notification kind 2. Starts the day of the MAIL_T rows of the business it reaches,
// finds whether a recipient with a valid address is due, and then computes the forecast once, queues
// it (template STAT_HTA.HTM when the hotel controls allotments, STAT_HOT.HTM otherwise) to every due
// recipient with a valid address, with a copy of its own of the occupancy-and-income spreadsheet for
// those with INFORME1 = 1, and moves their LAST_TIME to now. Capacity alerts (TOPE1.HTM) go to the
// GEN_TOPE1 recipients whenever CALC_TOPES reports new rows.
//
// A due row with an invalid address gets nothing and keeps its LAST_TIME; it alone does not start the
// forecast. A row whose mail could not be queued keeps its LAST_TIME, so the next cycle tries again.
// A spreadsheet that could not be saved is reported in a status line and no mail names it. Every
// MAIL_T change is made under the record lock; a run-time error of the tables reaches the caller with
// no row left locked. Can pump messages (the table waits).
OccupancyOutcome DO_CHECK(OccupancyRun& run);

}  // namespace notify::occupancy
