#pragma once

#include <string>
#include <string_view>

#include "base/date.h"
#include "data/wtable_session.h"

namespace notify::approvals {

// REG_ETAPA: the history entry of a stage change, "[" + stage + "," + trimmed approver code + "]".
std::string REG_ETAPA(std::string_view stage, std::string_view approver_code);

// Why a stage move did nothing.
enum class MoveResult { Moved, NotAtStage, NoStage };

// NEXT_ETAPA_COMPRA and PREV_ETAPA_COMPRA of one business. Each opens what it needs in `session`,
// and changes the purchase only under the record lock, in one commit: the new stage, the history
// entry, NUM_ENVIO back to 0 (and, going back, the rejection fields). A purchase that is not at
// `stage`, or a stage with no next (previous) row in the business, is left as it was.
// `today` and `now` are XDATE() and XTIME() of the move.
struct PurchaseMoves {
  data::TableSession& session;
  std::string negocio;
  data::Date today;
  std::string now;

  MoveResult next(std::string_view movimiento, std::string_view stage, std::string_view approver);
  MoveResult previous(std::string_view movimiento, std::string_view stage, std::string_view approver);
  // The same for personnel actions (ACCIONES by code, stages of ETAP_PLA, codes of AUTO_PLA); their
  // history entry names the stage left, and each move also appends its LOG_AUTM row.
  MoveResult next_action(std::string_view codigo, std::string_view stage, std::string_view approver);
  MoveResult previous_action(std::string_view codigo, std::string_view stage, std::string_view approver);
};

bool NEXT_ETAPA_COMPRA(PurchaseMoves& moves, std::string_view movimiento, std::string_view stage,
                       std::string_view approver);
bool PREV_ETAPA_COMPRA(PurchaseMoves& moves, std::string_view movimiento, std::string_view stage,
                       std::string_view approver);
bool NEXT_ETAPA_ACCION(PurchaseMoves& moves, std::string_view codigo, std::string_view stage,
                       std::string_view approver);
bool PREV_ETAPA_ACCION(PurchaseMoves& moves, std::string_view codigo, std::string_view stage,
                       std::string_view approver);

}  // namespace notify::approvals
