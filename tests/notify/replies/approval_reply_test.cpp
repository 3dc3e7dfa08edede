// The approval tasks: a reply moves its document only when the token verifies for the document, stage,
// history and approver it names and the message comes from that approver; everything else moves
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify/approvals/approval_token.h"
#include "reply_site.h"

namespace notify::replies {
namespace {

using data::Value;
using testing::Answer;
using testing::ReplySite;

// The registered approver: the address on the approver and notification rows, and the signer of
// the default token.
constexpr const char* kApprover = "jefe@hotel.test";

// For either kind, sets up three stages, one approver with code JEFE, document C-1001 at E002 with
// history [E002,JEFE], and the approver's notification row. Purchases use ETAPAS_C, AUTORIZA,
// ENC_COM and NOTIFICA; personnel actions use ETAP_PLA, AUTO_PLA, ACCIONES and NOTIF_AC.
struct ApprovalFixture {
  explicit ApprovalFixture(approvals::DocumentKind kind) : kind(kind) {
    if (kind == approvals::DocumentKind::Purchase) {
      for (const char* code : {"E001", "E002", "E003"})
        site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}});
      site.add("AUTORIZA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(kApprover)}, {"CODIGO", Value("JEFE")}});
      // Keeps this document's record number so that stage() reads this row and not the decoy
      // below.
      recno = site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("C-1001")},
                                   {"ETAPA", Value("E002")}, {"COMP_CORP", Value(1)},
                                   {"HIST_AUTO", Value("[E002,JEFE]")}});
      // Another purchase first in the business: an empty number must not reach it.
      site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("C-0001")}, {"ETAPA", Value("E002")},
                           {"COMP_CORP", Value(1)}, {"HIST_AUTO", Value("[E002,JEFE]")}});
      site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(kApprover)},
                            {"PROG_MAIL", Value("respuestas")}, {"ETAPAS_2", Value("[E002][E003]")}});
    } else {
      for (const char* code : {"E001", "E002", "E003"})
        site.add("ETAP_PLA", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}});
      site.add("AUTO_PLA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(kApprover)}, {"CODIGO", Value("JEFE")}});
      recno = site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("C-1001")},
                                    {"NOMBRE", Value("Ana Pérez")}, {"ETAPA_PLA", Value("E002")},
                                    {"HIST_AUTO", Value("[E002,JEFE]")}});
      site.add("NOTIF_AC", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(kApprover)},
                            {"PROG_MAIL", Value("respuestas")}, {"ETAPAS_2", Value("[E002][E003]")}});
    }
  }

  // Signs business, kind, document number, stage, approver and history position with the site's
  // secret. The defaults match the fixture's document, whose history has one entry, so changing
  // any argument gives a token meant for something else.
  std::string token(const std::string& approver = kApprover, const std::string& stage = "E002", int position = 1) {
    return approvals::CALC_CHECKSUM(site.secret, {"HOTEL1", kind, "C-1001", stage, approver, position});
  }

  // Reads ETAPA or ETAPA_PLA, depending on the kind, and trims it before comparing.
  std::string stage() {
    const char* field = kind == approvals::DocumentKind::Purchase ? "ENC_COM" : "ACCIONES";
    return data::ALLTRIM(site.read(field, recno, kind == approvals::DocumentKind::Purchase ? "ETAPA" : "ETAPA_PLA").text());
  }

  int task() const { return kind == approvals::DocumentKind::Purchase ? kPurchaseApproval : kActionApproval; }

  ReplySite site;
  approvals::DocumentKind kind;
  std::uint32_t recno = 0;
};

// Each marker sits on its own line and ends with <BR>. In the cases below, STATUS 1 approves and 0
// rejects.
std::string reply(const std::string& sender, const std::string& checksum, const std::string& monitor,
                  const std::string& numref = "C-1001", const std::string& stage = "E002",
                  const std::string& status = "1") {
  return "From: " + sender + "\nSubject: Re: aprobar\n\nCHECKSUM " + checksum + "<BR>\nMONITOR " + monitor +
         "<BR>\nNUMREF " + numref + "<BR>\nCODETAP1 " + stage + "<BR>\nSTATUS " + status + "<BR>\n";
}

TEST(ApprovalReply, OnlyTheApproversOwnVerifiedReplyMovesTheDocument) {
  struct Case {
    const char* name;
    std::string (*make)(ApprovalFixture&);
    ReplyOutcome outcome;
    const char* stage_after;
    const char* answered_subject;  // To the approver; "" for no answer.
  };
  // Approval moves E002 to E003 and rejection moves it to E001. Sender and monitor are compared
  // without regard to case. A refused reply whose MONITOR names the registered approver gets a "no
  // procesada" answer sent to that approver. Other refusals, and every ignored reply, get no
  // answer.
  const Case kCases[] = {
      {"approved", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover); }, ReplyOutcome::Answered,
       "E003", "Autorizada"},
      {"rejected", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover, "C-1001", "E002", "0"); },
       ReplyOutcome::Answered, "E001", "Rechazada"},
      {"sender in capitals, monitor in capitals",
       [](ApprovalFixture& f) { return reply("JEFE@HOTEL.TEST", f.token(), "Jefe@Hotel.Test"); },
       ReplyOutcome::Answered, "E003", "Autorizada"},
      {"wrong token", [](ApprovalFixture&) { return reply(kApprover, std::string(64, 'A'), kApprover); },
       ReplyOutcome::Refused, "E002", "Autorización no Procesada"},
      {"the approver's token sent from another address",
       [](ApprovalFixture& f) { return reply("intruso@x.test", f.token(), kApprover); }, ReplyOutcome::Refused, "E002",
       "Autorización no Procesada"},
      {"a token for another approver",
       [](ApprovalFixture& f) { return reply("intruso@x.test", f.token("intruso@x.test"), "intruso@x.test"); },
       ReplyOutcome::Refused, "E002", ""},
      {"empty document number", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover, ""); },
       ReplyOutcome::Ignored, "E002", ""},
      {"empty stage", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover, "C-1001", ""); },
       ReplyOutcome::Ignored, "E002", ""},
      {"number that is only a prefix", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover, "C-10"); },
       ReplyOutcome::Refused, "E002", ""},
      {"an unknown status", [](ApprovalFixture& f) { return reply(kApprover, f.token(), kApprover, "C-1001", "E002", "7"); },
       ReplyOutcome::Ignored, "E002", ""},
      {"no CHECKSUM marker",
       [](ApprovalFixture&) { return std::string("From: jefe@hotel.test\n\nMONITOR jefe@hotel.test<BR>\n"); },
       ReplyOutcome::Ignored, "E002", ""},
      {"a colon after MONITOR", [](ApprovalFixture& f) {
         // The same reply as "approved", except for the colon. It ends Refused, not Ignored like
         // the missing-CHECKSUM case, and sends no answer.
         return "From: jefe@hotel.test\n\nCHECKSUM " + f.token() +
                "<BR>\nMONITOR: jefe@hotel.test<BR>\nNUMREF C-1001<BR>\nCODETAP1 E002<BR>\nSTATUS 1<BR>\n";
       },
       ReplyOutcome::Refused, "E002", ""},
  };
  // Every case runs for both kinds on a fresh fixture, so no stage change or answer carries over
  // between cases.
  for (const approvals::DocumentKind kind : {approvals::DocumentKind::Purchase, approvals::DocumentKind::PersonnelAction}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(kind == approvals::DocumentKind::Purchase ? "purchase: " : "action: ") + c.name);
      ApprovalFixture f(kind);
      const ReplyResult result = f.site.analyse(c.make(f), f.task());
      EXPECT_EQ(result.outcome, c.outcome) << result.reason;
      EXPECT_EQ(f.stage(), c.stage_after);
      const std::vector<Answer> answers = f.site.answers();
      // Cases without a subject must send no answer at all.
      if (std::string(c.answered_subject).empty()) {
        EXPECT_TRUE(answers.empty());
        continue;
      }
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].to, kApprover);
      // Only part of the subject is checked, so any text around it is allowed.
      EXPECT_NE(answers[0].subject.find(c.answered_subject), std::string::npos) << answers[0].subject;
    }
  }
}

TEST(ApprovalReply, AReplayAfterTheStageMovedChangesNothing) {
  ApprovalFixture f(approvals::DocumentKind::Purchase);
  // The same text is kept so that it can be replayed word for word.
  const std::string answer = reply(kApprover, f.token(), kApprover);
  ASSERT_EQ(f.site.analyse(answer, kPurchaseApproval).outcome, ReplyOutcome::Answered);
  ASSERT_EQ(f.stage(), "E003");
  // The token names stage E002, and the document is now at E003, so the replay is refused.
  EXPECT_EQ(f.site.analyse(answer, kPurchaseApproval).outcome, ReplyOutcome::Refused);
  EXPECT_EQ(f.stage(), "E003");
  // Back at E002 later, the old token names an earlier history position and still moves nothing.
  ApprovalFixture g(approvals::DocumentKind::Purchase);
  // Taken while the document sits at E002 with one history entry, so its position is 1.
  const std::string old = reply(kApprover, g.token(), kApprover);
  ASSERT_EQ(g.site.analyse(reply(kApprover, g.token(), kApprover, "C-1001", "E002", "1"), kPurchaseApproval).outcome,
            ReplyOutcome::Answered);
  // Rejecting at E003 needs a token for position 2 and sends the document back one stage, to E002.
  ASSERT_EQ(g.site.analyse(reply(kApprover, g.token(kApprover, "E003", 2), kApprover, "C-1001", "E003", "0"),
                           kPurchaseApproval).outcome,
            ReplyOutcome::Answered);
  ASSERT_EQ(g.stage(), "E002");
  // The stage matches again, but the history position has moved past 1, so the old token is
  // refused.
  EXPECT_EQ(g.site.analyse(old, kPurchaseApproval).outcome, ReplyOutcome::Refused);
  EXPECT_EQ(g.stage(), "E002");
}

}  // namespace
}  // namespace notify::replies
