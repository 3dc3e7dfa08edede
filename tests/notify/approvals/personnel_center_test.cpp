// The personnel action kind inside the Notification Center, end to end: the payroll tables of a
// small site, one cycle on the headless window system, the request read back from the approver's
// mailbox in the sandbox with the action's description and vacation balance, and its "Aprobar" link,
// opened by the approver's mail program, answering with markers the verifier accepts.
#include <gtest/gtest.h>

#include "approval_center.h"
#include "notify/approvals/reply_check.h"
#include "personnel_site.h"
#include "transport/message_reader.h"

namespace notify {
namespace {

using approvals::testing::day;
using approvals::testing::marker;
using approvals::testing::user_of;
using data::Value;

// Runs the Notification Center test base with the payroll tables. The personnel action AP-77 waits
// at stage P002.
class PersonnelCenterTest : public approvals::testing::ApprovalCenterTest {
 protected:
  PersonnelCenterTest() : ApprovalCenterTest("NOTIFICA5") {
    approvals::testing::add_personnel_payroll(site);
    // The vacation runs from 21 to 25 December, five days counted inclusive. From the 31-day
    // balance that leaves the 26 days the mail must show.
    action = site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")},
                                   {"CODIGO", Value("AP-77")},
                                   {"COD_EMP", Value("E1")},
                                   {"NOMBRE", Value("Ana Gómez")},
                                   {"TIPO", Value("VAC")},
                                   {"DEPTO", Value("COC")},
                                   {"ETAPA_PLA", Value("P002")},
                                   {"FECHA_ETAP", day(2026, 12, 14)},
                                   {"HORA_ETAP", Value("09:00:00")},
                                   {"HIST_AUTO", Value("[P001,JEFE]")},
                                   {"FECHA", day(2026, 12, 10)},
                                   {"F_CAMBIO", day(2026, 12, 21)},
                                   {"SALARIO", Value(1500)},
                                   {"PV_INICIO", day(2026, 12, 21)},
                                   {"PV_FINAL", day(2026, 12, 25)},
                                   {"PV_REINCOR", day(2026, 12, 26)}});
    // The approver follows stage P002 and department COC, matching both ETAPA_PLA and DEPTO of
    // AP-77, so this row alone decides who is asked.
    site.add("NOTIF_AC", {{"NEGOCIO", Value("HOTEL1")},
                          {"EMAIL", Value(approver)},
                          {"PROG_MAIL", Value("aprobaciones")},
                          {"ETAPAS_2", Value("[P002]")},
                          {"DEPTOS", Value("[COC]")}});
  }
  std::uint32_t action = 0;
};

TEST_F(PersonnelCenterTest, TheRequestShowsTheBalanceAndItsAprobarLinkAnswersWithAValidToken) {
  // One cycle sends the request, which is then read as raw mail from the approver's sandbox
  // mailbox.
  run_one_cycle();

  const std::vector<std::filesystem::path> requests = mailbox(approver);
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::string> raw = transport_test::raw_messages(user_of(approver));
  const data::Result<std::string> text = transport::read_message_text(raw.at(0));
  ASSERT_TRUE(text) << text.error().text;
  EXPECT_NE(text->find("Subject: Solicitud de Aprobación Acción de Personal: Ana Gómez"), std::string::npos)
      << *text;
  for (const char* shown : {"Ana Gómez", "Vacaciones", "RECURSOS HUMANOS", "Saldo Anterior: 31 días",
                            "Días a disfrutar: 5 días", "Saldo Actual: 26 días"})
    EXPECT_NE(text->find(shown), std::string::npos) << shown << "\n" << *text;
  // Sending the request increments the action's NUM_ENVIO from unset to 1.
  EXPECT_EQ(site.read("ACCIONES", action, "NUM_ENVIO").number(), 1);

  // Opening the "Aprobar" link makes the approver's mail program answer to the replies mailbox.
  // The answer's markers are then rebuilt as the verifier would read them.
  ASSERT_EQ(answer(requests[0], "Aprobar"), 0);
  const std::vector<std::string> answers = transport_test::raw_messages(user_of(replies));
  ASSERT_EQ(answers.size(), 1u);
  approvals::ReplyMarkers markers{"HOTEL1",
                                  approvals::DocumentKind::PersonnelAction,
                                  marker(answers[0], "CHECKSUM"),
                                  data::LOWER(marker(answers[0], "MONITOR")),
                                  marker(answers[0], "NUMREF"),
                                  marker(answers[0], "CODETAP1")};
  // STATUS 1 is the value the "Aprobar" link answers with.
  EXPECT_EQ(marker(answers[0], "STATUS"), "1");
  EXPECT_EQ(markers.numref, "AP-77");
  EXPECT_EQ(markers.codetap1, "P002");

  // The key is read back from the site folder, the same folder the cycle ran against.
  const data::Result<approvals::SiteSecret> secret =
      approvals::SiteSecret::load_or_create(site.folder.path());
  ASSERT_TRUE(secret) << secret.error().text;
  auto acciones = data::USE(site.session, {}, "ACCIONES", "ACCIONES13");
  auto notif_ac = data::USE(site.session, {}, "NOTIF_AC", "NOTIF_AC");
  // The book reads ACCIONES through tag ACCIONES13 and the approvers from NOTIF_AC.
  approvals::ActionBook book(*acciones, *notif_ac);
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::Valid);
  markers.kind = approvals::DocumentKind::Purchase;
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::BadToken)
      << "the token is bound to the personnel kind";
  // errors is filled by the test base, and the cycle and answer must leave it empty.
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace notify
