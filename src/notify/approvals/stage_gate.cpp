/*
 * Reads a stage row's reminder settings into StageTimes and decides from them whether reminders
 * for the stage may run now. stage_gate applies its checks in a fixed order and returns the first
 * that fails. approver_due is a separate test for each approver.
 */
#include "notify/approvals/stage_gate.h"

#include "base/text.h"
#include "data/clock.h"

namespace notify::approvals {

StageTimes stage_times(const data::WDBTable& stage) {
  StageTimes times;
  times.notificar1 = static_cast<int>(stage.get("NOTIFICAR1").number());
  times.hora1 = stage.get("HORA1").text();
  times.hora2 = stage.get("HORA2").text();
  times.tiempo1 = stage.get("TIEMPO1").number();
  times.tiempo2 = stage.get("TIEMPO2").number();
  times.fecha_etap = stage.get("FECHA_ETAP").date();
  times.hora_etap = stage.get("HORA_ETAP").text();
  return times;
}

std::int64_t tiempo1_minutes(const StageTimes& stage) {
  // The cast drops fractional minutes, so a TIEMPO1 of 2.5 gives 2 and a 0 gives 15, which
  // stage_gate turns into 900 seconds.
  return stage.tiempo1 == 0 ? 15 : static_cast<std::int64_t>(stage.tiempo1);
}

std::int64_t tiempo2_minutes(const StageTimes& stage) {
  return stage.tiempo2 == 0 ? 5 : static_cast<std::int64_t>(stage.tiempo2);
}

bool within_window(std::string_view now, std::string_view hora1, std::string_view hora2) {
  const std::string from = data::ALLTRIM(hora1);
  const std::string to = data::ALLTRIM(hora2);
  if (!from.empty() && now.substr(0, from.size()) < std::string_view(from)) return false;
  if (!to.empty() && now.substr(0, to.size()) > std::string_view(to)) return false;
  return true;
}

Gate stage_gate(const StageTimes& stage, const data::Date& doc_fecha, std::string_view doc_hora,
                const data::Date& today, std::string_view now) {
  // A switched-off stage reports Off even outside its window, because that test comes first.
  if (stage.notificar1 == 0) return Gate::Off;
  if (!within_window(now, stage.hora1, stage.hora2)) return Gate::OutsideWindow;
  // Waits are compared in seconds. With TIEMPO1 at 0, a document that reached the stage 10 minutes
  // ago gives 600 < 900, so the result is DocumentTooRecent.
  if (data::N_DT_DIFF(doc_fecha, doc_hora, today, now) < tiempo1_minutes(stage) * 60)
    return Gate::DocumentTooRecent;
  if (data::N_DT_DIFF(stage.fecha_etap, stage.hora_etap, today, now) < tiempo2_minutes(stage) * 60)
    return Gate::StageTooRecent;
  return Gate::Open;
}

bool approver_due(std::int64_t seconds_since_document, std::int64_t wait_minutes, double num_envio) {
  // With a wait of 20 the threshold is 1200 seconds, so at 1100 seconds the approver is due only
  // when NUM_ENVIO is 0.
  return num_envio == 0 || seconds_since_document >= wait_minutes * 60;
}

}  // namespace notify::approvals
