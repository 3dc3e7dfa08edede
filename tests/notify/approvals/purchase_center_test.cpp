// The purchase kind inside the Notification Center, end to end: one cycle on the headless window
// system mails the approval request through the sandbox; the approver's mail program (a script that
// opens the "Aprobar" mailto: link as mail programs do) answers to the reply mailbox; the answer, read
// back from that mailbox as the reply side reads its markers, passes the token verification.
#include <gtest/gtest.h>

#include "approval_center.h"
#include "notify/approvals/reply_check.h"

namespace notify {
namespace {

using approvals::testing::day;
using approvals::testing::marker;
using approvals::testing::user_of;
using data::Value;

class PurchaseCenterTest : public approvals::testing::ApprovalCenterTest {
 protected:
  // Each of the three purchase stages has notifying switched on and an 08:00–18:00 window; the
  // purchase sits at E002, the middle one.
  PurchaseCenterTest() : ApprovalCenterTest("NOTIFICA3") {
    for (const char* code : {"E001", "E002", "E003"})
      site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")},
                            {"CODIGO", Value(code)},
                            {"DESCRIP", Value(std::string("Etapa ") + code)},
                            {"NOTIFICAR1", Value(1)},
                            {"HORA1", Value("08:00")},
                            {"HORA2", Value("18:00")}});
    // The stage stamp of 14 December 2026 09:00 is when the purchase reached E002, and HIST_AUTO
    // already records that visit as [E002,JEFE].
    site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value("C-1001")},
                         {"DESCRIP", Value("Blancos para habitaciones")},
                         {"ETAPA", Value("E002")},
                         {"COMP_CORP", Value(1)},
                         {"NOM_PROV", Value("Textiles del Sur")},
                         {"FECHA_ETAP", day(2026, 12, 14)},
                         {"HORA_ETAP", Value("09:00:00")},
                         {"HIST_AUTO", Value("[E002,JEFE]")}});
    // One line: 3 × 10, less 10% is 27, plus 13% tax is 30.51.
    site.add("DET_COM", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value("C-1001")},
                         {"DESCRIP", Value("Sábanas")},
                         {"CANTIDAD", Value(3)},
                         {"COSTO", Value(10)},
                         {"DESCUENTO", Value(10)},
                         {"IMPUESTO", Value(13)}});
    // ETAPAS_2 lists the stages this address approves; E002 being among them is what makes the
    // approver due for C-1001.
    site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")},
                          {"EMAIL", Value(approver)},
                          {"PROG_MAIL", Value("aprobaciones")},
                          {"ETAPAS_2", Value("[E002][E003]")}});
  }
};

TEST_F(PurchaseCenterTest, TheAprobarLinkOfTheMailedRequestAnswersWithMarkersTheVerifierAccepts) {
  run_one_cycle();

  // Exactly one request is expected, since there is one approver and one purchase.
  const std::vector<std::filesystem::path> requests = mailbox(approver);
  ASSERT_EQ(requests.size(), 1u);
  // answer opens the named link of the mailed request and returns 0 when it succeeds; the
  // resulting reply lands in the replies mailbox.
  ASSERT_EQ(answer(requests[0], "Aprobar"), 0);

  const std::vector<std::string> answers = transport_test::raw_messages(user_of(replies));
  ASSERT_EQ(answers.size(), 1u);
  const std::string& reply = answers[0];
  approvals::ReplyMarkers markers{"HOTEL1",
                                  approvals::DocumentKind::Purchase,
                                  marker(reply, "CHECKSUM"),
                                  data::LOWER(marker(reply, "MONITOR")),
                                  marker(reply, "NUMREF"),
                                  marker(reply, "CODETAP1")};
  EXPECT_EQ(marker(reply, "STATUS"), "1");
  EXPECT_EQ(markers.numref, "C-1001");
  EXPECT_EQ(markers.codetap1, "E002");
  EXPECT_EQ(markers.monitor, approver);
  // Only the token's length is checked here; its value is checked by verify_reply below.
  EXPECT_EQ(markers.checksum.size(), 64u);

  // The Valid verdict below is only possible if this reads, from the site folder, the same secret
  // the cycle signed with.
  const data::Result<approvals::SiteSecret> secret =
      approvals::SiteSecret::load_or_create(site.folder.path());
  ASSERT_TRUE(secret) << secret.error().text;
  auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
  auto notifica = data::USE(site.session, {}, "NOTIFICA", "NOTIFICA");
  approvals::PurchaseBook book(*enc_com, *notifica);
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::Valid);
  // A purchase number with no ENC_COM row gives UnknownDocument rather than BadToken, even though
  // the token no longer matches either.
  markers.numref = "C-1002";
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::UnknownDocument);

  // The "Rechazar" link answers with status 0 and the same token.
  ASSERT_EQ(answer(requests[0], "Rechazar"), 0);
  // Replies accumulate in the mailbox, so the rejection is the second message.
  const std::vector<std::string> both = transport_test::raw_messages(user_of(replies));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(marker(both[1], "STATUS"), "0");
  // The approve and reject answers differ in STATUS but share one checksum.
  EXPECT_EQ(marker(both[1], "CHECKSUM"), markers.checksum);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace notify
