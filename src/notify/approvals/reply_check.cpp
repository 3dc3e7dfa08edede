/*
 * Judges whether an emailed approval reply may act on a document. verify_reply looks the document
 * up through an ApprovalBook. It then checks that the document still stands at the replied stage,
 * that the sender approves that stage, and last that the token matches. PurchaseBook and
 * ActionBook give these lookups for the two kinds, each seeking by business plus document number
 * padded to 15. code_in_list is the bracketed-list test also used when choosing whom to ask.
 */
#include "notify/approvals/reply_check.h"

#include "base/text.h"

namespace notify::approvals {

namespace {

constexpr long kNegocioWidth = 15;
constexpr long kMovimientoWidth = 15;

std::string key_part(std::string_view text, long width) { return data::PADR(data::ALLTRIM(text), width); }

}  // namespace

std::string_view verdict_text(ReplyVerdict verdict) {
  switch (verdict) {
    case ReplyVerdict::Valid:
      return "Respuesta válida";
    case ReplyVerdict::UnknownDocument:
      return "Documento desconocido";
    case ReplyVerdict::StageMovedOn:
      return "El documento ya no está en esa etapa";
    case ReplyVerdict::NotApprover:
      return "La dirección no aprueba esa etapa";
    case ReplyVerdict::BadToken:
      return "Código de verificación inválido";
  }
  // Reached only for a value outside the enumerators, which reads as a bad token.
  return "Código de verificación inválido";
}

bool code_in_list(std::string_view list, std::string_view code) {
  // Both sides are compared trimmed and in capitals: the list "[a1][ b2 ]" with code "b2" looks
  // for "[B2]" and matches the second entry.
  const std::string wanted = "[" + data::UPPER(data::ALLTRIM(code)) + "]";
  const std::string upper = data::UPPER(list);
  std::size_t at = 0;
  while ((at = upper.find('[', at)) != std::string::npos) {
    const std::size_t close = upper.find(']', at);
    // An unclosed bracket ends the search with no match.
    if (close == std::string::npos) return false;
    if ("[" + data::ALLTRIM(upper.substr(at + 1, close - at - 1)) + "]" == wanted) return true;
    at = close + 1;
  }
  return false;
}

ReplyVerdict verify_reply(const SiteSecret& secret, const ReplyMarkers& reply, ApprovalBook& book) {
  const std::optional<DocumentState> state = book.find(reply);
  if (!state) return ReplyVerdict::UnknownDocument;
  const std::string stage = data::UPPER(data::ALLTRIM(reply.codetap1));
  // An empty stage, or one the document has left, gives StageMovedOn before the token is ever
  // computed.
  if (stage.empty() || data::UPPER(data::ALLTRIM(state->stage)) != stage) return ReplyVerdict::StageMovedOn;
  const std::string approver = data::LOWER(data::ALLTRIM(reply.monitor));
  if (approver.empty() || !book.approves(reply, stage, approver)) return ReplyVerdict::NotApprover;
  // The history count comes from the stored document, not the reply, so a token issued before the
  // document moved away and came back fails.
  const TokenSubject subject{reply.negocio, reply.kind, reply.numref,
                             stage,         approver,   state->history_position};
  return token_matches(secret, subject, reply.checksum) ? ReplyVerdict::Valid : ReplyVerdict::BadToken;
}

std::optional<DocumentState> PurchaseBook::find(const ReplyMarkers& reply) {
  const std::string number = data::ALLTRIM(reply.numref);
  if (number.empty()) return std::nullopt;
  // Sets the order on every call instead of relying on the table's current one.
  m_enc_com.set_order("ENC_COM");
  if (!m_enc_com.Seek(
          data::Value(key_part(reply.negocio, kNegocioWidth) + key_part(number, kMovimientoWidth))))
    return std::nullopt;
  // Only a header with COMP_CORP equal to 1 is answerable by mail; any other counts as unknown.
  if (m_enc_com.get("COMP_CORP").number() != 1) return std::nullopt;
  return DocumentState{m_enc_com.get("ETAPA").text(), history_position(m_enc_com.get("HIST_AUTO").text())};
}

namespace {

// Whether an approvers' table (NOTIFICA, NOTIF_AC) has a row of the business for `approver` with a
// reply mailbox and `stage` among its stages.
bool listed_approver(data::WDBTable& table, std::string_view order, const std::string& negocio,
                     std::string_view stage, std::string_view approver) {
  table.set_order(order);
  table.Seek(data::Value(negocio), true);
  // The same address may fill several rows of the business; any one of them listing the stage is
  // enough.
  for (; !table.Eof() && table.get("NEGOCIO").text() == negocio; table.Skip()) {
    if (data::LOWER(data::ALLTRIM(table.get("EMAIL").text())) != approver) continue;
    // A row without a reply mailbox name is never asked when requests go out, so it approves
    // nothing here either.
    if (data::ALLTRIM(table.get("PROG_MAIL").text()).empty()) continue;
    if (code_in_list(table.get("ETAPAS_2").text(), stage)) return true;
  }
  return false;
}

}  // namespace

bool PurchaseBook::approves(const ReplyMarkers& reply, std::string_view stage, std::string_view approver) {
  return listed_approver(m_notifica, "NOTIFICA", key_part(reply.negocio, kNegocioWidth), stage, approver);
}

std::optional<DocumentState> ActionBook::find(const ReplyMarkers& reply) {
  const std::string code = data::ALLTRIM(reply.numref);
  if (code.empty()) return std::nullopt;
  // ACCIONES13 is sought with business plus action code, each padded to 15.
  m_acciones.set_order("ACCIONES13");
  if (!m_acciones.Seek(
          data::Value(key_part(reply.negocio, kNegocioWidth) + key_part(code, kMovimientoWidth))))
    return std::nullopt;
  return DocumentState{m_acciones.get("ETAPA_PLA").text(),
                       history_position(m_acciones.get("HIST_AUTO").text())};
}

bool ActionBook::approves(const ReplyMarkers& reply, std::string_view stage, std::string_view approver) {
  return listed_approver(m_notif_ac, "NOTIF_AC", key_part(reply.negocio, kNegocioWidth), stage, approver);
}

}  // namespace notify::approvals
