#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wdbtable.h"

namespace notify::approvals {

// The reminder settings and the last pass of one stage row (ETAPAS_C or ETAP_REQ).
struct StageTimes {
  int notificar1 = 0;
  std::string hora1, hora2;  // The daily window, as stored ("08:00" or "08:00:00"; blank: no bound).
  double tiempo1 = 0;        // Minutes a document waits at the stage before reminders; 0 means 15.
  double tiempo2 = 0;        // Minutes between two passes of the stage; 0 means 5.
  data::Date fecha_etap;     // The stage's last pass.
  std::string hora_etap;
};

// The stage row's settings.
StageTimes stage_times(const data::WDBTable& stage);

// Minutes of a setting, with the default that a 0 stands for.
std::int64_t tiempo1_minutes(const StageTimes& stage);
std::int64_t tiempo2_minutes(const StageTimes& stage);

// Whether `now` ("HH:MM:SS") lies in the window: each bound is compared as text with as many
// characters of the time as the trimmed bound has, so an "18:00" bound lets 18:00:59 through. A blank
// bound does not limit.
bool within_window(std::string_view now, std::string_view hora1, std::string_view hora2);

// What the gate decided for a stage and the first document waiting at it.
enum class Gate { Open, Off, OutsideWindow, DocumentTooRecent, StageTooRecent };

// The gate of a stage for its first waiting document (when it reached the stage, or was last
// requested), at `today` and `now`. Waits are N_DATETIME differences against the minute settings.
Gate stage_gate(const StageTimes& stage, const data::Date& doc_fecha, std::string_view doc_hora,
                const data::Date& today, std::string_view now);

// Whether an approver is due: at least `wait_minutes` (the stage's TIEMPO1 plus the approver's
// ESPERA) have passed since the document's stamp, or no request has been sent at this stage yet.
bool approver_due(std::int64_t seconds_since_document, std::int64_t wait_minutes, double num_envio);

}  // namespace notify::approvals
