// Purchase approval requests and requisition reminders on a small site: who is asked, what the mail
// carries, the record-locked restamps, and the documents left as they were.
#include <gtest/gtest.h>

#include "approvals_site.h"
#include "notify/approvals/approval_kinds.h"
#include "notify/approvals/reply_check.h"

namespace notify::approvals {
namespace {

using data::Value;
using testing::day;
using testing::pair_value;

// A fixed 32-byte site key shared by every run in this file, so a token mailed by one run can be
// checked with the same key afterwards.
const SiteSecret kSecret = SiteSecret::from_bytes(std::string(32, '\x11'));

// Monday 14 December 2026. Stage E001 then E002 of HOTEL1; the purchase C-1 waits at E002 since 09:00.
class CheckComprasTest : public ::testing::Test {
 protected:
  // Builds a site with two purchase stages, one purchase waiting at E002 with two lines, its
  // supplier, one approver and one reply mailbox.
  CheckComprasTest() {
    stage1 = site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")},
                                   {"CODIGO", Value("E001")},
                                   {"DESCRIP", Value("Jefe de área")},
                                   {"NOTIFICAR1", Value(1)}});
    // Only E002 sets HORA1 and HORA2; E001 has none of them and nothing waiting at it.
    stage2 = site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")},
                                   {"CODIGO", Value("E002")},
                                   {"DESCRIP", Value("Gerencia")},
                                   {"NOTIFICAR1", Value(1)},
                                   {"HORA1", Value("08:00")},
                                   {"HORA2", Value("18:00")}});
    // NUM_ENVIO 0 makes the first run this purchase's first request, and 09:00 is the stage stamp
    // the run restamps when it sends.
    purchase1 = purchase("C-1", "09:00:00", 0);
    // Papel works out to 3 × 10 = 30, less 10% is 27, plus 13% is 30.51. Tinta is 2 × 5 = 10 with
    // no discount or tax, so the purchase totals 40.51.
    line("C-1", "Papel", 3, 10, 10, 13);
    line("C-1", "Tinta", 2, 5, 0, 0);
    site.add("PROVEE", {{"NEGOCIO", Value("HOTEL1")},
                        {"CODIGO", Value("P1")},
                        {"NOMBRE", Value("Papelera Sur")},
                        {"PLAZO", Value(30)}});
    // The only approver in the fixture: follows E002 alone, has ESPERA 0 and answers through the
    // "aprobaciones" mailbox defined just below.
    approver("gerente@hotel.test", "[E002]", 0);
    // This mailbox row supplies the address that the request carries as XMAIL_TO.
    site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")},
                        {"CASILLERO", Value("aprobaciones")},
                        {"EMAIL", Value("aprobaciones@hotel.test")},
                        {"TIPO", Value(3)}});
  }

  // Every purchase shares supplier, day, COMP_CORP and HIST_AUTO, so tests vary only the number,
  // the stage time, NUM_ENVIO and the stage. Returns the record number that site.read and GoTo
  // take.
  std::uint32_t purchase(const char* number, const char* time, int num_envio, const char* stage = "E002") {
    return site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")},
                                {"MOVIMIENTO", Value(number)},
                                {"DESCRIP", Value(std::string("Compra ") + number)},
                                {"ETAPA", Value(stage)},
                                {"COMP_CORP", Value(1)},
                                {"NOM_PROV", Value("Papelera Sur")},
                                {"FECHA_ETAP", day(2026, 12, 14)},
                                {"HORA_ETAP", Value(time)},
                                {"NUM_ENVIO", Value(num_envio)},
                                {"HIST_AUTO", Value("[E002,JEFE]")}});
  }
  void line(const char* number, const char* what, double cantidad, double costo, double descuento,
            double impuesto) {
    site.add("DET_COM", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value(number)},
                         {"DESCRIP", Value(what)},
                         {"CANTIDAD", Value(cantidad)},
                         {"COSTO", Value(costo)},
                         {"DESCUENTO", Value(descuento)},
                         {"IMPUESTO", Value(impuesto)}});
  }
  // An empty mailbox or one with no MAIL_P row lets tests build approvers with no usable reply
  // route.
  std::uint32_t approver(const char* email, const char* stages, int espera,
                         const char* mailbox = "aprobaciones") {
    return site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")},
                                 {"EMAIL", Value(email)},
                                 {"PROG_MAIL", Value(mailbox)},
                                 {"ETAPAS_2", Value(stages)},
                                 {"ESPERA", Value(espera)}});
  }

  // Every run is dated 14 December 2026 at the given time. A null secret runs without a site key,
  // and each status text the run reports is appended to status.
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
    return CHECK_COMPRAS(run);
  }

  testing::ApprovalSite site;
  testing::RecordingOutbox outbox;
  std::vector<std::string> status;
  std::uint32_t stage1 = 0, stage2 = 0, purchase1 = 0;
};

TEST_F(CheckComprasTest, RequestCarriesTheDocumentAndAVerifiableToken) {
  const ApprovalOutcome outcome = run_at("10:00:00");
  ASSERT_EQ(outcome.requests, 1);
  ASSERT_EQ(outbox.templates.size(), 1u);
  const TemplateMail& mail = outbox.templates[0];
  EXPECT_EQ(mail.to, "gerente@hotel.test");
  EXPECT_EQ(mail.subject, "Solicitud de Aprobación Compra: Compra C-1");
  EXPECT_EQ(mail.usuario, "servidor@hotel.test");
  EXPECT_EQ(mail.template_name, "COMPRA1.HTM");
  EXPECT_EQ(mail.images, "COMPRA1.GIF,COMPRA2.GIF");
  EXPECT_EQ(mail.cr_tipo, 1);
  std::vector<std::string> order;
  for (const auto& pair : mail.pairs) order.push_back(pair.first);
  // The pairs are compared as a whole ordered list, so adding, dropping or reordering a pair fails
  // here.
  EXPECT_EQ(order,
            (std::vector<std::string>{"XMAIL_TO", "XMONITOR", "XNUM_REF", "XCOMPRA", "XDESCRIP", "XMONTO",
                                      "XNEGOCIO", "XCHECKSUM", "XETAPA", "XCOD_E", "XDETALLE", "LNK_MAIL_TO",
                                      "LNK_MONITOR", "LNK_NUM_REF", "LNK_COD_E", "LNK_CHECKSUM"}));
  EXPECT_EQ(pair_value(mail, "XMAIL_TO"), "aprobaciones@hotel.test");
  EXPECT_EQ(pair_value(mail, "XMONTO"), "40.51");
  EXPECT_EQ(pair_value(mail, "XETAPA"), "GERENCIA");
  EXPECT_EQ(pair_value(mail, "XCOD_E"), "E002");
  // Each line shows its quantity and then its line total, e.g. Papel (3.00) (30.51) from the
  // arithmetic in the fixture.
  EXPECT_EQ(pair_value(mail, "XDETALLE"),
            "PROVEEDOR: Papelera Sur<br>PLAZO: 30<br>TIPO: COMPRA INVENTARIOS<br><br>"
            "Papel (3.00) (30.51)<br>Tinta (2.00) (10.00)<br>");

  auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
  auto notifica = data::USE(site.session, {}, "NOTIFICA", "NOTIFICA");
  PurchaseBook book(*enc_com, *notifica);
  // The monitor is given upper-cased here, and the verdict is still Valid.
  const ReplyMarkers reply{
      "HOTEL1", DocumentKind::Purchase, pair_value(mail, "XCHECKSUM"), "GERENTE@HOTEL.TEST", "C-1", "E002"};
  EXPECT_EQ(verify_reply(kSecret, reply, book), ReplyVerdict::Valid);

  // Sending increments NUM_ENVIO and restamps both the purchase and its stage with the run time. A
  // stage with nothing waiting keeps its blank stamp.
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 1);
  EXPECT_EQ(site.read("ENC_COM", purchase1, "HORA_ETAP").text(), "10:00:00");
  EXPECT_EQ(site.read("ETAPAS_C", stage2, "HORA_ETAP").text(), "10:00:00");
  EXPECT_EQ(site.read("ETAPAS_C", stage1, "HORA_ETAP").text(), "        ") << "a stage with nothing waiting";
}

TEST_F(CheckComprasTest, TwiceInTheSameMinuteQueuesOnce) {
  EXPECT_EQ(run_at("10:00:00").requests, 1);
  // 10:00:40 falls in the same minute as 10:00:00, so nothing is queued and NUM_ENVIO stays at 1.
  EXPECT_EQ(run_at("10:00:40").requests, 0);
  EXPECT_EQ(outbox.templates.size(), 1u);
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 1);
  EXPECT_EQ(run_at("10:05:00").requests, 0)
      << "the stage may pass, the approver is not due before 15 minutes";
  EXPECT_EQ(run_at("10:20:00").requests, 1) << "due again after TIEMPO1";
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 2);
}

TEST_F(CheckComprasTest, WhoIsDue) {
  approver("otro@hotel.test", "[E001]", 0);          // Other stage.
  approver("paciente@hotel.test", "[E002]", 120);    // Waits two more hours (NUM_ENVIO is 1 below).
  approver("mal correo@hotel", "[E002]", 0);         // Fails VALID_EMAIL.
  approver("sinbuzon@hotel.test", "[E002]", 0, "");  // No reply mailbox.
  approver("otrobuzon@hotel.test", "[E002]", 0, "noexiste");
  auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
  // NUM_ENVIO is set under a committed record lock and the table is closed before the run. The
  // purchase then counts as already asked once, which the ESPERA approvers are measured against.
  enc_com->GoTo(purchase1);
  {
    data::RecordLock lock{*enc_com};
    enc_com->put("NUM_ENVIO", Value(1));
    lock.commit();
  }
  data::KILLTABLA(enc_com.get());
  run_at("10:00:00");
  std::vector<std::string> to;
  for (const TemplateMail& mail : outbox.templates) to.push_back(mail.to);
  // Only gerente is mailed. The approvers with another stage, a waiting ESPERA, a bad address or
  // an empty mailbox are skipped without a message. Only the mailbox named "noexiste" produces a
  // status line.
  EXPECT_EQ(to, std::vector<std::string>{"gerente@hotel.test"});
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("otrobuzon@hotel.test"), std::string::npos);

  outbox.templates.clear();
  run_at("11:00:00");  // 45 minutes after the last request: only those without ESPERA.
  to.clear();
  for (const TemplateMail& mail : outbox.templates) to.push_back(mail.to);
  EXPECT_EQ(to, std::vector<std::string>{"gerente@hotel.test"});
}

TEST_F(CheckComprasTest, AnApproverWithAnUnusableAddressChangesNothing) {
  // GoTop lands on the fixture's only NOTIFICA row, the gerente, whose address is replaced with
  // one that has no @.
  auto notifica = data::USE(site.session, {}, "NOTIFICA");
  notifica->GoTop();
  {
    data::RecordLock lock{*notifica};
    notifica->put("EMAIL", Value("gerente en hotel.test"));
    lock.commit();
  }
  data::KILLTABLA(notifica.get());
  const ApprovalOutcome outcome = run_at("10:00:00");
  EXPECT_EQ(outcome.requests, 0);
  EXPECT_TRUE(outbox.templates.empty());
  EXPECT_TRUE(status.empty()) << "skipped without a message";
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 0);
  EXPECT_EQ(site.read("ENC_COM", purchase1, "HORA_ETAP").text(), "09:00:00");
  // With nothing sent, even the stage stamp stays blank. That is why a run at 10:00:30, still the
  // same minute, can send once a usable approver exists.
  EXPECT_EQ(site.read("ETAPAS_C", stage2, "HORA_ETAP").text(), "        ");
  approver("otro@hotel.test", "[E002]", 0);
  EXPECT_EQ(run_at("10:00:30").requests, 1) << "the next cycle, with a usable approver beside it";
  EXPECT_EQ(site.read("ETAPAS_C", stage2, "HORA_ETAP").text(), "10:00:30");
}

TEST_F(CheckComprasTest, EveryApproverOfThePassIsAskedForEveryWaitingPurchase) {
  // Follows both stages, so at E002 it is asked alongside gerente.
  approver("contralor@hotel.test", "[E001][E002]", 0);
  // C-2 already has NUM_ENVIO 3. The ESPERA 0 approvers are still due for it.
  purchase("C-2", "09:30:00", 3);
  line("C-2", "Sillas", 4, 100, 0, 13);
  const std::uint32_t rejected = purchase("C-3", "09:30:00", 0);
  line("C-3", "Mesas", 1, 100, 0, 0);
  {
    auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
    enc_com->GoTo(rejected);
    data::RecordLock lock{*enc_com};
    enc_com->put("RECHAZADO", Value(1));
    lock.commit();
  }
  // Two approvers for each of C-1 and C-2 give 4 requests. The rejected C-3 is passed over.
  EXPECT_EQ(run_at("10:00:00").requests, 4);
  // Each request sent for C-1 adds one, so two approvers take it from 0 to 2.
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 2);
  EXPECT_EQ(site.read("ENC_COM", rejected, "NUM_ENVIO").number(), 0);
}

TEST_F(CheckComprasTest, DocumentsThatCannotBeShownAreLeftAsTheyWere) {
  purchase("C-2", "09:00:00", 0);  // No lines.
  const std::uint32_t bad = purchase("C-3", "09:00:00", 0);
  line("C-3", "Descuento imposible", 1, 10, 150, 0);
  // Only C-1 is requested. C-2 has no lines and C-3 has a 150% discount, and both are reported in
  // that order while keeping their NUM_ENVIO and stage time.
  EXPECT_EQ(run_at("10:00:00").requests, 1);
  EXPECT_EQ(site.read("ENC_COM", bad, "NUM_ENVIO").number(), 0);
  EXPECT_EQ(site.read("ENC_COM", bad, "HORA_ETAP").text(), "09:00:00");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_NE(status[0].find("C-2: no tiene líneas"), std::string::npos) << status[0];
  EXPECT_NE(status[1].find("descuento mayor que 100"), std::string::npos) << status[1];
}

TEST_F(CheckComprasTest, NothingSentAndNothingChangedWithoutTemplateKeyOrOutbox) {
  // Each case removes one thing a send needs: a template the outbox lacks, an outbox that fails,
  // or no site key. The purchase must stay at NUM_ENVIO 0 and 09:00:00.
  struct Case {
    const char* name;
    const char* missing_template;
    bool fail;
    bool key;
  };
  const Case cases[] = {
      {"template missing", "COMPRA1.HTM", false, true},
      {"outbox refuses", "", true, true},
      {"no site key", "", false, false},
  };
  for (const Case& c : cases) {
    outbox.missing_template = c.missing_template;
    outbox.fail = c.fail;
    EXPECT_EQ(run_at("10:00:00", c.key ? &kSecret : nullptr).requests, 0) << c.name;
    EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 0) << c.name;
    EXPECT_EQ(site.read("ENC_COM", purchase1, "HORA_ETAP").text(), "09:00:00") << c.name;
    // Only the cases with a key are required to report a status line.
    if (c.key) {
      EXPECT_FALSE(status.empty()) << c.name;
    }
    // Reopen the stage for the next case.
    auto etapas = data::USE(site.session, {}, "ETAPAS_C");
    etapas->GoTo(stage2);
    data::RecordLock lock{*etapas};
    etapas->put("HORA_ETAP", Value(""));
    lock.commit();
    status.clear();
  }
}

TEST_F(CheckComprasTest, APurchaseLockedByAnotherProgramIsLeftForTheNextCycle) {
  data::testing::ManualRetryClock clock;
  data::testing::RecordingMessageBoxSink messages{&clock};
  // A second table session on the same folder plays the other program. It takes the record lock on
  // C-1 before the run.
  data::TableSession other{data::TableSettings{site.folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages,
                           clock};
  auto held = data::USE(other, {}, "ENC_COM", "ENC_COM");
  held->GoTo(purchase1);
  ASSERT_TRUE(held->RLock());
  // The run skips the locked purchase and reports it instead of waiting.
  EXPECT_EQ(run_at("10:00:00").requests, 0);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find("bloqueada por otro programa"), std::string::npos);
  held->Unlock();
  EXPECT_EQ(site.read("ENC_COM", purchase1, "NUM_ENVIO").number(), 0);
  // 10:05 is a new minute, and C-1 was never restamped, so it is asked once the lock is released.
  EXPECT_EQ(run_at("10:05:00").requests, 1) << "asked on the next pass, and no lock left behind";
}

class CheckReqsTest : public ::testing::Test {
 protected:
  // One requisition stage, R001. Q-1 belongs to COC, which has a DEPARTS row, and Q-2 to BAR; both
  // have waited at R001 since 08:00.
  CheckReqsTest() {
    site.add("ETAP_REQ", {{"NEGOCIO", Value("HOTEL1")},
                          {"CODIGO", Value("R001")},
                          {"DESCRIP", Value("Revisión")},
                          {"NOTIFICAR1", Value(1)}});
    site.add("DEPARTS",
             {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("COC")}, {"DESCRIP", Value("Cocina")}});
    requisition("Q-1", "COC", "08:00:00");
    requisition("Q-2", "BAR", "08:00:00");
  }
  void requisition(const char* number, const char* depto, const char* time) {
    site.add("ENC_REQ", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value(number)},
                         {"DESCRIP", Value("Insumos")},
                         {"ETAPA", Value("R001")},
                         {"DEPTO", Value(depto)},
                         {"FECHA_ETAP", day(2026, 12, 14)},
                         {"HORA_ETAP", Value(time)}});
  }
  // departments is the bracketed list stored in NOTIFICA, and espera adds minutes before a person
  // is due.
  void person(const char* email, const char* stages, const char* departments, int espera) {
    site.add("USR_REQ", {{"NEGOCIO", Value("HOTEL1")},
                         {"EMAIL", Value(email)},
                         {"NOMBRE", Value("Persona")},
                         {"ETAPAS_REQ", Value(stages)},
                         {"NOTIFICA", Value(departments)},
                         {"ESPERA", Value(espera)}});
  }
  // Reminders are run with no site key and no status callback.
  ApprovalOutcome run_at(const char* now) {
    ApprovalRun run{
        site.session, "HOTEL1", "Hotel Uno", "servidor@hotel.test", data::Date::from_ymd(2026, 12, 14), now,
        nullptr,      outbox,   {}};
    return CHECK_REQS(run);
  }
  testing::ApprovalSite site;
  testing::RecordingOutbox outbox;
};

TEST_F(CheckReqsTest, RemindsWhoFollowsTheStageAndTheFirstRequisitionsDepartment) {
  person("cocina@hotel.test", "[R001]", "[COC]", 0);
  // Only the first requisition's department decides who is reminded. Q-1 is COC, so the BAR person
  // gets nothing.
  person("bar@hotel.test", "[R001]", "[BAR]", 0);  // Q-2 is a bar requisition, but not the first.
  person("otra@hotel.test", "[R002]", "[COC]", 0);
  person("lenta@hotel.test", "[R001]", "[COC]", 200);  // Needs 215 minutes.
  person("mal@correo", "[R001]", "[COC]", 0);
  const ApprovalOutcome outcome = run_at("10:05:00");
  // Of the five people only cocina is mailed. otra follows R002, lenta is not yet due at 125
  // minutes and mal@correo has no usable address.
  EXPECT_EQ(outcome.stages_open, 1);
  ASSERT_EQ(outbox.texts.size(), 1u);
  const TextMail& mail = outbox.texts[0];
  EXPECT_EQ(mail.to, "cocina@hotel.test");
  EXPECT_EQ(mail.subject, "REQUISICIONES PENDIENTES");
  EXPECT_EQ(mail.textos[0], "Hay Requisiciones Pendientes en la Etapa: Revisión");
  // The wait is 08:00 to 10:05, i.e. 125 minutes.
  EXPECT_EQ(mail.textos[1], "Tiempo Espera:       125 mins");
  // The department shows by its DEPARTS description, Cocina, not its code.
  EXPECT_EQ(mail.textos[2], "Cocina");
  EXPECT_EQ(mail.textos[3], "Q-1 Insumos");
  EXPECT_EQ(mail.titulos,
            (std::array<std::string, 4>{"Mensaje:", "Nota: ", "Departamento: ", "Requisición: "}));
  EXPECT_EQ(run_at("10:05:30").reminders, 0) << "the same minute again";
  EXPECT_EQ(run_at("10:10:00").reminders, 1) << "TIEMPO2 later";
}

}  // namespace
}  // namespace notify::approvals
