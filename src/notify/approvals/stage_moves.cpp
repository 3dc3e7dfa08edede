#include "notify/approvals/stage_moves.h"

#include <optional>

#include "base/text.h"
#include "data/record_lock.h"
#include "data/use_table.h"

namespace notify::approvals {

namespace {

constexpr long kNegocioWidth = 15;

struct Direction {
  bool forward;
};

// The stage code one row forward or back from `stage` in ETAPAS_C1, within the business.
std::optional<std::string> neighbour_stage(data::WDBTable& etapas, const std::string& negocio,
                                           std::string_view stage, Direction direction) {
  if (!etapas.Seek(data::Value(negocio + data::PADR(data::ALLTRIM(stage), 4)))) return std::nullopt;
  etapas.Skip(direction.forward ? 1 : -1);
  if (etapas.Eof() || etapas.Bof() || etapas.get("NEGOCIO").text() != negocio) return std::nullopt;
  return etapas.get("CODIGO").text();
}

// The approver's code in AUTORIZA, or "??" when the address is not registered.
std::string approver_code(data::TableSession& session, const std::string& negocio, std::string_view approver) {
  auto autoriza = data::USE(session, {}, "AUTORIZA", "AUTORIZA2");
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

MoveResult move(PurchaseMoves& moves, std::string_view movimiento, std::string_view stage, std::string_view approver,
                Direction direction) {
  const std::string negocio = data::PADR(data::ALLTRIM(moves.negocio), kNegocioWidth);
  auto enc_com = data::USE(moves.session, {}, "ENC_COM", "ENC_COM");
  auto etapas = data::USE(moves.session, {}, "ETAPAS_C", "ETAPAS_C1");
  MoveResult result = MoveResult::NotAtStage;
  const std::string wanted = data::UPPER(data::ALLTRIM(stage));
  if (!wanted.empty() &&
      enc_com->Seek(data::Value(negocio + data::PADR(data::ALLTRIM(movimiento), 15))) &&
      data::UPPER(data::ALLTRIM(enc_com->get("ETAPA").text())) == wanted) {
    const std::optional<std::string> target = neighbour_stage(*etapas, negocio, wanted, direction);
    if (!target) {
      result = MoveResult::NoStage;
    } else {
      const std::string code = approver_code(moves.session, negocio, approver);
      data::RecordLock lock{*enc_com};
      // Another program may have moved it while this one waited for the lock.
      if (data::UPPER(data::ALLTRIM(enc_com->get("ETAPA").text())) == wanted) {
        enc_com->put("ETAPA", data::Value(*target));
        enc_com->put("HIST_AUTO",
                     data::Value(data::ALLTRIM(enc_com->get("HIST_AUTO").text()) + REG_ETAPA(*target, code)));
        enc_com->put("NUM_ENVIO", data::Value(0));
        if (!direction.forward) {
          enc_com->put("RECHAZADO", data::Value(1));
          enc_com->put("F_RECHAZO", data::Value(moves.today));
          enc_com->put("H_RECHAZO", data::Value(moves.now));
          enc_com->put("M_RECHAZO", data::Value(data::ALLTRIM(approver)));
        }
        lock.commit();
        result = MoveResult::Moved;
      }
    }
  }
  data::KILLTABLA(etapas.get());
  data::KILLTABLA(enc_com.get());
  return result;
}

}  // namespace

std::string REG_ETAPA(std::string_view stage, std::string_view approver_code) {
  return "[" + data::ALLTRIM(stage) + "," + data::ALLTRIM(approver_code) + "]";
}

MoveResult PurchaseMoves::next(std::string_view movimiento, std::string_view stage, std::string_view approver) {
  return move(*this, movimiento, stage, approver, Direction{true});
}

MoveResult PurchaseMoves::previous(std::string_view movimiento, std::string_view stage, std::string_view approver) {
  return move(*this, movimiento, stage, approver, Direction{false});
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
