#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/wdbtable.h"
#include "notify/approvals/approval_token.h"

namespace notify::approvals {

// The markers of an approval reply as the reply side reads them: the mailbox's business, the kind of
// document its task approves, and the values of "CHECKSUM", "MONITOR", "NUMREF" and "CODETAP1".
struct ReplyMarkers {
  std::string negocio;
  DocumentKind kind = DocumentKind::Purchase;
  std::string checksum;
  std::string monitor;
  std::string numref;
  std::string codetap1;
};

// What the verification of a reply found.
enum class ReplyVerdict {
  Valid,
  UnknownDocument,  // No document of that kind and number in the business.
  StageMovedOn,     // The document is no longer at the stage the reply names.
  NotApprover,      // The address is not an approver of that stage.
  BadToken,         // The token is not the one made for this document, stage, history and approver.
};

// One line for the status field or the log, in the system's language.
std::string_view verdict_text(ReplyVerdict verdict);

// A document's place in its approval road.
struct DocumentState {
  std::string stage;
  std::int64_t history_position = 0;
};

// Where the verification looks documents and approvers up.
class ApprovalBook {
 public:
  virtual ~ApprovalBook() = default;
  virtual std::optional<DocumentState> find(const ReplyMarkers& reply) = 0;
  // Whether `approver` is an approver of `stage` of the reply's business.
  virtual bool approves(const ReplyMarkers& reply, std::string_view stage, std::string_view approver) = 0;
};

// Verifies the markers of a reply: the document exists, is at the stage named, the address approves
// that stage, and the token is the one made for all of these and the document's history position.
ReplyVerdict verify_reply(const SiteSecret& secret, const ReplyMarkers& reply, ApprovalBook& book);

// The purchases of a site as the verification sees them: ENC_COM on its order ENC_COM, and the
// approvers of NOTIFICA. The handles stay on the caller's side and are only read.
class PurchaseBook final : public ApprovalBook {
 public:
  PurchaseBook(data::WDBTable& enc_com, data::WDBTable& notifica)
      : m_enc_com(enc_com), m_notifica(notifica) {}
  std::optional<DocumentState> find(const ReplyMarkers& reply) override;
  bool approves(const ReplyMarkers& reply, std::string_view stage, std::string_view approver) override;

 private:
  data::WDBTable& m_enc_com;
  data::WDBTable& m_notifica;
};

// The personnel actions as the verification sees them: ACCIONES on its order ACCIONES13, and the
// approvers of NOTIF_AC.
class ActionBook final : public ApprovalBook {
 public:
  ActionBook(data::WDBTable& acciones, data::WDBTable& notif_ac)
      : m_acciones(acciones), m_notif_ac(notif_ac) {}
  std::optional<DocumentState> find(const ReplyMarkers& reply) override;
  bool approves(const ReplyMarkers& reply, std::string_view stage, std::string_view approver) override;

 private:
  data::WDBTable& m_acciones;
  data::WDBTable& m_notif_ac;
};

// Whether "[" + code + "]" occurs in a list of codes in square brackets (codes compared trimmed and
// without regard to case).
bool code_in_list(std::string_view list, std::string_view code);

}  // namespace notify::approvals
