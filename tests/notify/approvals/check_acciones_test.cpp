// Personnel action approval requests on a small site: who is asked for which action, what the mail
// carries, the record-locked restamps, and the actions left as they were.
#include <gtest/gtest.h>

#include "notify/approvals/approval_kinds.h"
#include "notify/approvals/reply_check.h"
#include "notify/approvals/stage_moves.h"
#include "personnel_site.h"

namespace notify::approvals {
namespace {

using data::Value;
using testing::day;
using testing::pair_value;

// Site key for this file's runs. run_at passes it unless a case gives nullptr to run without a
// key.
const SiteSecret kSecret = SiteSecret::from_bytes(std::string(32, '\x22'));

// Monday 14 December 2026. Ana Gómez's vacation A-1 (kitchen) waits at stage P002 since 09:00; the
// head of personnel approves P002 for the kitchen.
class CheckAccionesTest : public ::testing::Test {
 protected:
  // A-1 starts with NUM_ENVIO 0, so it has never been mailed. rh has ESPERA 0, and the "acciones"
  // reply mailbox, of TIPO 5, supplies the XMAIL_TO address of each request.
  CheckAccionesTest() {
    testing::add_personnel_payroll(site);
    action1 = action("A-1", "COC", "09:00:00", 0);
    approver("rh@hotel.test", "[P002]", "[COC]", 0);
    site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")},
                        {"CASILLERO", Value("acciones")},
                        {"EMAIL", Value("acciones@hotel.test")},
                        {"TIPO", Value(5)}});
  }

  // Adds an action of employee E1 in the chosen department and stage, dated 14 December at the
  // given time. Vacation runs from 21 to 25 December with the return on the 26th. The record
  // number is returned for set and read.
  std::uint32_t action(const char* code, const char* depto, const char* time, int num_envio,
                       const char* tipo = "VAC", const char* stage = "P002") {
    return site.add("ACCIONES", {{"NEGOCIO", Value("HOTEL1")},
                                 {"CODIGO", Value(code)},
                                 {"COD_EMP", Value("E1")},
                                 {"NOMBRE", Value("Ana Gómez")},
                                 {"TIPO", Value(tipo)},
                                 {"DEPTO", Value(depto)},
                                 {"ETAPA_PLA", Value(stage)},
                                 {"FECHA_ETAP", day(2026, 12, 14)},
                                 {"HORA_ETAP", Value(time)},
                                 {"NUM_ENVIO", Value(num_envio)},
                                 {"HIST_AUTO", Value("[P001,JEFE]")},
                                 {"FECHA", day(2026, 12, 10)},
                                 {"F_CAMBIO", day(2026, 12, 21)},
                                 {"SALARIO", Value(1500)},
                                 {"PV_INICIO", day(2026, 12, 21)},
                                 {"PV_FINAL", day(2026, 12, 25)},
                                 {"PV_REINCOR", day(2026, 12, 26)}});
  }
  // ETAPAS_2 and DEPTOS are bracketed code lists. A nonzero ESPERA holds an approver back once the
  // action has been mailed, but not before. The mailbox names the MAIL_P row whose address
  // receives replies.
  std::uint32_t approver(const char* email, const char* stages, const char* deptos, int espera,
                         const char* mailbox = "acciones") {
    return site.add("NOTIF_AC", {{"NEGOCIO", Value("HOTEL1")},
                                 {"EMAIL", Value(email)},
                                 {"PROG_MAIL", Value(mailbox)},
                                 {"ETAPAS_2", Value(stages)},
                                 {"DEPTOS", Value(deptos)},
                                 {"ESPERA", Value(espera)}});
  }
  // Writes one field of one record under a RecordLock and commits, then releases the table with
  // KILLTABLA.
  void set(std::string_view table, std::uint32_t recno, std::string_view field, const Value& value) {
    auto handle = data::USE(site.session, {}, table);
    handle->GoTo(recno);
    data::RecordLock lock{*handle};
    handle->put(field, value);
    lock.commit();
    data::KILLTABLA(handle.get());
  }

  // Runs CHECK_ACCIONES once for HOTEL1 on 14 December 2026 at the given time, with the recording
  // outbox. Status lines are collected in status.
  ApprovalOutcome run_at(const char* now, const SiteSecret* secret = &kSecret) {
    ApprovalRun run{site.session,
                    "HOTEL1",
                    "Hotel Uno",
                    "servidor@hotel.test",
                    data::Date::from_ymd(2026, 12, 14),
                    now,
                    secret,
                    outbox,
                    [this](const std::string& text) { status.push_back(text); }};
    return CHECK_ACCIONES(run);
  }
  // One "address action-code" entry per queued mail, in queue order.
  std::vector<std::string> recipients() const {
    std::vector<std::string> to;
    for (const TemplateMail& mail : outbox.templates)
      to.push_back(mail.to + " " + pair_value(mail, "XNUM_REF"));
    return to;
  }

  testing::ApprovalSite site;
  testing::RecordingOutbox outbox;
  std::vector<std::string> status;
  std::uint32_t action1 = 0;
};

// Checks the one mail's headers, the exact order of its placeholders, the action's description and
// its token. In the description, 33 days earned minus 16 hours at 8 a day gives the earlier
// balance of 31. Taking away the 5 days from 21 to 25 December leaves 26.
TEST_F(CheckAccionesTest, RequestCarriesTheActionItsDescriptionAndAVerifiableToken) {
  const ApprovalOutcome outcome = run_at("10:00:00");
  ASSERT_EQ(outcome.requests, 1);
  ASSERT_EQ(outbox.templates.size(), 1u);
  const TemplateMail& mail = outbox.templates[0];
  EXPECT_EQ(mail.to, "rh@hotel.test");
  EXPECT_EQ(mail.subject, "Solicitud de Aprobación Acción de Personal: Ana Gómez");
  EXPECT_EQ(mail.usuario, "servidor@hotel.test");
  EXPECT_EQ(mail.template_name, "ACCION1.HTM");
  EXPECT_EQ(mail.images, "COMPRA1.GIF,COMPRA2.GIF");
  EXPECT_EQ(mail.cr_tipo, 1);
  std::vector<std::string> order;
  for (const auto& pair : mail.pairs) order.push_back(pair.first);
  EXPECT_EQ(order,
            (std::vector<std::string>{"XMAIL_TO", "XMONITOR", "XNUM_REF", "XACCION", "XNOMBRE", "XTIPO",
                                      "XNEGOCIO", "XCHECKSUM", "XETAPA", "XCOD_E", "XDETALLE", "LNK_MAIL_TO",
                                      "LNK_MONITOR", "LNK_NUM_REF", "LNK_COD_E", "LNK_CHECKSUM"}));
  EXPECT_EQ(pair_value(mail, "XMAIL_TO"), "acciones@hotel.test");
  EXPECT_EQ(pair_value(mail, "XMONITOR"), "rh@hotel.test");
  EXPECT_EQ(pair_value(mail, "XACCION"), "A-1");
  EXPECT_EQ(pair_value(mail, "XTIPO"), "Vacaciones");
  EXPECT_EQ(pair_value(mail, "XNEGOCIO"), "HOTEL1");
  EXPECT_EQ(pair_value(mail, "XETAPA"), "RECURSOS HUMANOS");
  EXPECT_EQ(pair_value(mail, "XCOD_E"), "P002");
  // 33 months of service earn 33 days; 16 hours at 8 a day were taken.
  EXPECT_EQ(pair_value(mail, "XDETALLE"),
            "Fecha Elaboración: 10/12/26<br>Fecha Cambio: 21/12/26<br>"
            "Nombre: Ana Gómez<br>Fecha Ingreso: 10/03/24<br>Departamento: Cocina<br>Puesto: Chef<br>"
            "Salario: 1,500.00<br>"
            "<br>VACACIONES: <br>Fecha Inicio: 21/12/26<br>Saldo Anterior: 31 días <br>"
            "Finalización: 25/12/26<br>Días a disfrutar: 5 días <br>Se reincorpora: 26/12/26<br>"
            "Saldo Actual: 26 días <br>");

  // Checks the mailed token as an approver's reply would carry it: the address in capitals, the
  // action code and the stage.
  auto acciones = data::USE(site.session, {}, "ACCIONES", "ACCIONES13");
  auto notif_ac = data::USE(site.session, {}, "NOTIF_AC", "NOTIF_AC");
  ActionBook book(*acciones, *notif_ac);
  ReplyMarkers reply{
      "HOTEL1", DocumentKind::PersonnelAction, pair_value(mail, "XCHECKSUM"), "RH@HOTEL.TEST", "A-1", "P002"};
  EXPECT_EQ(verify_reply(kSecret, reply, book), ReplyVerdict::Valid);
  // The same business, code, stage and address under the purchase kind do not match, so the kind
  // is part of what the token vouches for.
  EXPECT_FALSE(token_matches(kSecret, {"HOTEL1", DocumentKind::Purchase, "A-1", "P002", "rh@hotel.test", 1},
                             reply.checksum))
      << "a personnel action's token is not a purchase's";

  // The request counts and stamps: NUM_ENVIO goes from 0 to 1, and the action's HORA_ETAP and
  // ETAP_PLA record 2 both take the run's time. ETAP_PLA record 1 keeps its eight blanks.
  EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 1);
  EXPECT_EQ(site.read("ACCIONES", action1, "HORA_ETAP").text(), "10:00:00");
  EXPECT_EQ(site.read("ETAP_PLA", 2, "HORA_ETAP").text(), "10:00:00");
  EXPECT_EQ(site.read("ETAP_PLA", 1, "HORA_ETAP").text(), "        ") << "a stage with nothing waiting";

  // Once approved, the action has left the stage: the same answer no longer counts.
  data::KILLTABLA(acciones.get());
  // The handle is released before the move and reopened after it, so the new ActionBook reads A-1
  // as moved. Stage P003 is added before moving A-1 on from P002.
  PurchaseMoves moves{site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14), "10:30:00"};
  site.add("ETAP_PLA", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("P003")}, {"NOTIFICAR1", Value(1)}});
  ASSERT_TRUE(NEXT_ETAPA_ACCION(moves, "A-1", "P002", "rh@hotel.test"));
  acciones = data::USE(site.session, {}, "ACCIONES", "ACCIONES13");
  ActionBook after(*acciones, *notif_ac);
  EXPECT_EQ(verify_reply(kSecret, reply, after), ReplyVerdict::StageMovedOn);
}

// At 10:00 one request goes out. At 10:00:40, in the same minute, and at 10:05 nothing goes out.
// At 10:20 the request is due again, and NUM_ENVIO goes from 1 to 2.
TEST_F(CheckAccionesTest, TwiceInTheSameMinuteQueuesOnce) {
  EXPECT_EQ(run_at("10:00:00").requests, 1);
  EXPECT_EQ(run_at("10:00:40").requests, 0);
  EXPECT_EQ(outbox.templates.size(), 1u);
  EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 1);
  EXPECT_EQ(run_at("10:05:00").requests, 0)
      << "the stage may pass, the approver is not due before 15 minutes";
  EXPECT_EQ(run_at("10:20:00").requests, 1) << "due again after TIEMPO1";
  EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 2);
}

// A-1 has NUM_ENVIO 1, so it counts as mailed. Left out are otra (stage P003), paciente (ESPERA
// once mailed), the malformed address and sinbuzon (no mailbox), all without a message, and
// otrobuzon, whose missing mailbox gives the only status line. Each approver's actions come out in
// code order.
TEST_F(CheckAccionesTest, WhoIsAskedForWhichAction) {
  action("A-2", "BAR", "09:30:00", 3);
  action("A-3", "COC", "09:30:00", 0, "VAC", "P001");  // Another stage.
  approver("bar@hotel.test", "[P002]", "[BAR]", 0);
  approver("todos@hotel.test", "[P001][P002]", "[COC][BAR]", 0);
  approver("otra@hotel.test", "[P003]", "[COC][BAR]", 0);       // Another stage.
  approver("paciente@hotel.test", "[P002]", "[COC]", 120);      // Not due once A-1 was asked.
  approver("mal correo@hotel", "[P002]", "[COC]", 0);           // Fails VALID_EMAIL.
  approver("sinbuzon@hotel.test", "[P002]", "[COC]", 0, "");    // No reply mailbox named.
  approver("otrobuzon@hotel.test", "[P002]", "[COC]", 0, "x");  // A mailbox that does not exist.
  set("ACCIONES", action1, "NUM_ENVIO", Value(1));
  run_at("10:00:00");
  // Stage by stage, approvers in the order of their register (by address).
  EXPECT_EQ(recipients(),
            (std::vector<std::string>{"todos@hotel.test A-3", "bar@hotel.test A-2", "rh@hotel.test A-1",
                                      "todos@hotel.test A-1", "todos@hotel.test A-2"}));
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("otrobuzon@hotel.test"), std::string::npos);
  EXPECT_EQ(site.read("ACCIONES", 2, "NUM_ENVIO").number(), 5);

  outbox.templates.clear();
  // The same five requests again, since every approver who is asked has ESPERA 0.
  run_at("10:45:00");  // 45 minutes after the last request: only those without ESPERA.
  EXPECT_EQ(recipients(),
            (std::vector<std::string>{"todos@hotel.test A-3", "bar@hotel.test A-2", "rh@hotel.test A-1",
                                      "todos@hotel.test A-1", "todos@hotel.test A-2"}));
}

// HORA_ETAP 09:40 puts A-1 twenty minutes into its stage. Because it was never mailed, paciente's
// ESPERA of 600 does not hold it back, and rh and paciente are both asked.
TEST_F(CheckAccionesTest, AnActionNeverMailedIsAskedAtOnceWhateverTheWait) {
  approver("paciente@hotel.test", "[P002]", "[COC]", 600);
  set("ACCIONES", action1, "HORA_ETAP", Value("09:40:00"));
  EXPECT_EQ(run_at("10:00:00").requests, 2) << "TIEMPO1 has passed, NUM_ENVIO is 0";
}

// An address without '@' fails VALID_EMAIL. No request goes out, no message is written, and
// neither the action nor the stage is stamped.
TEST_F(CheckAccionesTest, AnApproverWithAnUnusableAddressChangesNothing) {
  set("NOTIF_AC", 1, "EMAIL", Value("rh en hotel.test"));
  EXPECT_EQ(run_at("10:00:00").requests, 0);
  EXPECT_TRUE(status.empty()) << "skipped without a message";
  EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 0);
  EXPECT_EQ(site.read("ACCIONES", action1, "HORA_ETAP").text(), "09:00:00");
  EXPECT_EQ(site.read("ETAP_PLA", 2, "HORA_ETAP").text(), "        ");
}

// Setting F_ACCION to 1 in the first F_PLAN row leaves XDETALLE empty, while the request itself
// still goes out.
TEST_F(CheckAccionesTest, WithoutDetailedDescriptionsTheMailCarriesNone) {
  set("F_PLAN", 1, "F_ACCION", Value(1));
  ASSERT_EQ(run_at("10:00:00").requests, 1);
  EXPECT_EQ(pair_value(outbox.templates[0], "XDETALLE"), "");
}

// An action whose type code has no row is neither asked nor stamped. A status line names its code
// and type, and A-1 is still asked.
TEST_F(CheckAccionesTest, ActionsThatCannotBeAskedForAreLeftAsTheyWere) {
  const std::uint32_t unknown = action("A-2", "COC", "09:00:00", 0, "XXX");
  EXPECT_EQ(run_at("10:00:00").requests, 1);
  EXPECT_EQ(site.read("ACCIONES", unknown, "NUM_ENVIO").number(), 0);
  EXPECT_EQ(site.read("ACCIONES", unknown, "HORA_ETAP").text(), "09:00:00");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("A-2: no existe su tipo de acción \"XXX\""), std::string::npos) << status[0];
}

// A missing template, a refusing outbox and a missing site key each stop every request and leave
// the action unstamped. A status line is expected only when a key is given.
TEST_F(CheckAccionesTest, NothingSentAndNothingChangedWithoutTemplateKeyOrOutbox) {
  struct Case {
    const char* name;
    const char* missing_template;
    bool fail;
    bool key;
  };
  const Case cases[] = {
      {"template missing", "ACCION1.HTM", false, true},
      {"outbox refuses", "", true, true},
      {"no site key", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outbox.missing_template = c.missing_template;
    outbox.fail = c.fail;
    EXPECT_EQ(run_at("10:00:00", c.key ? &kSecret : nullptr).requests, 0);
    EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 0);
    EXPECT_EQ(site.read("ACCIONES", action1, "HORA_ETAP").text(), "09:00:00");
    if (c.key) EXPECT_EQ(status.size(), 1u);
    // No status line may contain "1,500", the salary as the description writes it, so a failure
    // does not repeat the action's description.
    for (const std::string& line : status) EXPECT_EQ(line.find("1,500"), std::string::npos) << line;
    set("ETAP_PLA", 2, "HORA_ETAP", Value(""));  // Reopen the stage for the next case.
    status.clear();
  }
}

// A second session locks A-1's record, so this run asks nothing, writes one status line and leaves
// NUM_ENVIO at 0.
TEST_F(CheckAccionesTest, AnActionLockedByAnotherProgramIsLeftForTheNextCycle) {
  data::testing::ManualRetryClock clock;
  data::testing::RecordingMessageBoxSink messages{&clock};
  data::TableSession other{data::TableSettings{site.folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                           clock};
  auto held = data::USE(other, {}, "ACCIONES");
  held->GoTo(action1);
  ASSERT_TRUE(held->RLock());
  EXPECT_EQ(run_at("10:00:00").requests, 0);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("A-1: bloqueada por otro programa"), std::string::npos);
  held->Unlock();
  EXPECT_EQ(site.read("ACCIONES", action1, "NUM_ENVIO").number(), 0);
  // Once the lock is released, the 10:05 run asks for A-1, which shows the earlier run left no
  // lock of its own.
  EXPECT_EQ(run_at("10:05:00").requests, 1) << "asked on the next pass, and no lock left behind";
}

}  // namespace
}  // namespace notify::approvals
