/*
 * Moves a purchase or a personnel action one stage forward or back along its business's stage
 * table. Both kinds go through the single routine move, steered by a Road that names their tables,
 * orders and fields. The PurchaseMoves methods and the NEXT_/PREV_ functions only pick the road
 * and the direction. move checks the stored stage, finds the neighbouring stage and the approver's
 * code, then checks the stage again under the record lock before writing. Each table it opens is
 * closed with KILLTABLA before it returns.
 */
#include "notify/approvals/stage_moves.h"

#include <optional>

#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace notify::approvals {

namespace {

// The business code is padded to this width so that each concatenated search key starts with a
// fixed-width business part.
constexpr long kNegocioWidth = 15;

struct Direction {
  bool forward;
};

// Where a kind of document keeps its road: its table and order by number, the field of its stage,
// the stage table and order, the approvers' register, and how its history and log are written.
struct Road {
  std::string_view documents, documents_order, stage_field;
  std::string_view stages, stages_order;
  std::string_view approvers, approvers_order;
  bool entry_names_stage_left;  // Personnel actions record the stage they leave; purchases the new one.
  bool logs;                    // Personnel actions also append a LOG_AUTM row.
};

// Purchases write the stage entered into their history and append no log. Actions, below, name the
// stage left and log each move.
constexpr Road kPurchaseRoad{"ENC_COM",  "ENC_COM",   "ETAPA", "ETAPAS_C", "ETAPAS_C1",
                             "AUTORIZA", "AUTORIZA2", false,   false};
constexpr Road kActionRoad{"ACCIONES", "ACCIONES13", "ETAPA_PLA", "ETAP_PLA", "ETAP_PLA1",
                           "AUTO_PLA", "AUTO_PLA2",  true,        true};

// The stage code one row forward or back from `stage` in ETAPAS_C1, within the business.
std::optional<std::string> neighbour_stage(data::WDBTable& etapas, const std::string& negocio,
                                           std::string_view stage, Direction direction) {
  // The stage is trimmed and padded to 4 after the business code, so stage "2" is sought as
  // negocio + "2   ". An unknown stage gives nullopt, which move reports as NoStage.
  if (!etapas.Seek(data::Value(negocio + data::PADR(data::ALLTRIM(stage), 4)))) return std::nullopt;
  etapas.Skip(direction.forward ? 1 : -1);
  // Stepping past either end of the table, or onto another business's row, means there is no
  // neighbour, so moving forward from a business's last stage gives nullopt.
  if (etapas.Eof() || etapas.Bof() || etapas.get("NEGOCIO").text() != negocio) return std::nullopt;
  return etapas.get("CODIGO").text();
}

// The approver's code in AUTORIZA, or "??" when the address is not registered.
std::string approver_code(data::TableSession& session, const Road& road, const std::string& negocio,
                          std::string_view approver) {
  auto autoriza = data::USE(session, {}, road.approvers, road.approvers_order);
  const std::string address = data::ALLTRIM(approver);
  std::string code = "??";
  // The register's addresses are compared without regard to case: replies are read in capitals.
  if (autoriza->Seek(data::Value(negocio), true)) {
    for (; !autoriza->Eof() && autoriza->get("NEGOCIO").text() == negocio; autoriza->Skip()) {
      if (data::LOWER(data::ALLTRIM(autoriza->get("EMAIL").text())) == data::LOWER(address)) {
        code = autoriza->get("CODIGO").text();
        break;
      }
    }
  }
  data::KILLTABLA(autoriza.get());
  return code;
}

// One LOG_AUTM row of a move.
void log_move(PurchaseMoves& moves, const std::string& negocio, std::string_view document,
              const std::string& left, std::string_view approver, const std::string& code) {
  auto log = data::USE(moves.session, {}, "LOG_AUTM", "LOG_AUTM");
  data::RecordLock lock{*log, data::LockTarget::NewRecord};
  log->put("NEGOCIO", data::Value(negocio));
  log->put("FECHA", data::Value(moves.today));
  log->put("HORA", data::Value(moves.now));
  log->put("DOCUMENTO", data::Value(data::ALLTRIM(document)));
  log->put("OMAIL", data::Value(data::ALLTRIM(approver)));
  log->put("ETAPA", data::Value(left));
  log->put("ETAPA2", data::Value(left));
  log->put("RESULTADO", data::Value(code));
  lock.commit();
  data::KILLTABLA(log.get());
}

MoveResult move(PurchaseMoves& moves, const Road& road, std::string_view movimiento, std::string_view stage,
                std::string_view approver, Direction direction) {
  const std::string negocio = data::PADR(data::ALLTRIM(moves.negocio), kNegocioWidth);
  auto enc_com = data::USE(moves.session, {}, road.documents, road.documents_order);
  auto etapas = data::USE(moves.session, {}, road.stages, road.stages_order);
  // The result starts as NotAtStage, so a blank stage, an unknown document, a document at another
  // stage or a failed recheck under the lock all end with that result.
  MoveResult result = MoveResult::NotAtStage;
  const std::string wanted = data::UPPER(data::ALLTRIM(stage));
  // The document key is the padded business plus the trimmed number padded to 15. Both sides of
  // the stage comparison are upper-cased, so "a" matches a stored "A".
  if (!wanted.empty() && enc_com->Seek(data::Value(negocio + data::PADR(data::ALLTRIM(movimiento), 15))) &&
      data::UPPER(data::ALLTRIM(enc_com->get(road.stage_field).text())) == wanted) {
    const std::optional<std::string> target = neighbour_stage(*etapas, negocio, wanted, direction);
    if (!target) {
      result = MoveResult::NoStage;
    } else {
      // The code and the stage left are read before the lock is taken. left keeps the stored
      // spelling, trimmed, for the history of actions and for the log.
      const std::string code = approver_code(moves.session, road, negocio, approver);
      const std::string left = data::ALLTRIM(enc_com->get(road.stage_field).text());
      data::RecordLock lock{*enc_com};
      // Another program may have moved it while this one waited for the lock.
      if (data::UPPER(data::ALLTRIM(enc_com->get(road.stage_field).text())) == wanted) {
        enc_com->put(road.stage_field, data::Value(*target));
        // A purchase moving from "1" to "2" with approver code "07" appends "[2,07]", while an
        // action making the same move appends "[1,07]".
        enc_com->put("HIST_AUTO", data::Value(data::ALLTRIM(enc_com->get("HIST_AUTO").text()) +
                                              REG_ETAPA(road.entry_names_stage_left ? left : *target, code)));
        // approver_due reads 0 as no request sent yet at this stage.
        enc_com->put("NUM_ENVIO", data::Value(0));
        if (!direction.forward) {
          // Only a backward move marks the document rejected, with the move's date and time and
          // the trimmed address.
          enc_com->put("RECHAZADO", data::Value(1));
          enc_com->put("F_RECHAZO", data::Value(moves.today));
          enc_com->put("H_RECHAZO", data::Value(moves.now));
          enc_com->put("M_RECHAZO", data::Value(data::ALLTRIM(approver)));
        }
        lock.commit();
        // Logged once the move is stored, so the log never names a move that did not happen.
        if (road.logs) log_move(moves, negocio, movimiento, left, approver, code);
        result = MoveResult::Moved;
      }
    }
  }
  // Every path reaches these lines, so both handles are closed whatever the result.
  data::KILLTABLA(etapas.get());
  data::KILLTABLA(enc_com.get());
  return result;
}

}  // namespace

// Both parts are trimmed, so (" 2 ", "07 ") gives "[2,07]".
std::string REG_ETAPA(std::string_view stage, std::string_view approver_code) {
  return "[" + data::ALLTRIM(stage) + "," + data::ALLTRIM(approver_code) + "]";
}

// The four methods differ only in road and direction. Personnel actions reuse the session,
// business and times of PurchaseMoves.
MoveResult PurchaseMoves::next(std::string_view movimiento, std::string_view stage,
                               std::string_view approver) {
  return move(*this, kPurchaseRoad, movimiento, stage, approver, Direction{true});
}

MoveResult PurchaseMoves::previous(std::string_view movimiento, std::string_view stage,
                                   std::string_view approver) {
  return move(*this, kPurchaseRoad, movimiento, stage, approver, Direction{false});
}

MoveResult PurchaseMoves::next_action(std::string_view codigo, std::string_view stage,
                                      std::string_view approver) {
  return move(*this, kActionRoad, codigo, stage, approver, Direction{true});
}

MoveResult PurchaseMoves::previous_action(std::string_view codigo, std::string_view stage,
                                          std::string_view approver) {
  return move(*this, kActionRoad, codigo, stage, approver, Direction{false});
}

// Only Moved gives true, so NotAtStage and NoStage are both reported as false.
bool NEXT_ETAPA_ACCION(PurchaseMoves& moves, std::string_view codigo, std::string_view stage,
                       std::string_view approver) {
  return moves.next_action(codigo, stage, approver) == MoveResult::Moved;
}

bool PREV_ETAPA_ACCION(PurchaseMoves& moves, std::string_view codigo, std::string_view stage,
                       std::string_view approver) {
  return moves.previous_action(codigo, stage, approver) == MoveResult::Moved;
}

bool NEXT_ETAPA_COMPRA(PurchaseMoves& moves, std::string_view movimiento, std::string_view stage,
                       std::string_view approver) {
  return moves.next(movimiento, stage, approver) == MoveResult::Moved;
}

bool PREV_ETAPA_COMPRA(PurchaseMoves& moves, std::string_view movimiento, std::string_view stage,
                       std::string_view approver) {
  return moves.previous(movimiento, stage, approver) == MoveResult::Moved;
}

}  // namespace notify::approvals
