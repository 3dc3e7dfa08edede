// The reply poll inside the Notification Center, end to end against the mail sandbox: a request is
// delivered to a reply mailbox, one cycle of the Center runs on the headless window system, and the
// answer arrives in the asker's mailbox through the same cycle's dispatch; the tables show the change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_site.h"
#include "notify/approvals/approval_token.h"
#include "notify/catalogue_site.h"  // tests/notify/
#include "notify/mailserver.h"
#include "notify/replies/reply_tasks.h"
#include "startup/config_files.h"
#include "startup/settings.h"
#include "base/text.h"
#include "transport/mail_operations.h"
#include "transport/message_reader.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"

namespace notify {
namespace {

using data::Value;
using ui::platform::Handle;
using ui::platform::Millis;

// The sandbox servers, found through the directory and script named at build time.
const test_support::MailServers& servers() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

const ui::platform::ResourceScript& center_resources() {
  // Loaded once and shared by every test; the tests cannot run without the Center's dialog
  // resources, so a failed load aborts the whole run.
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

// With no '@', find returns npos and the whole address comes back.
std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Hands `raw` to the sandbox's SMTP server for `to`, as any mail program would.
void deliver(const std::filesystem::path& folder, const std::string& from, const std::string& to, const std::string& raw) {
  // The message is written to a file first, so that the Python one-liner reads its bytes as they
  // are, CRLFs included, instead of getting them through shell quoting.
  const std::filesystem::path file = folder / "request.eml";
  std::ofstream(file, std::ios::binary) << raw;
  const std::string command = "/usr/bin/python3 -c \"import smtplib,sys; s=smtplib.SMTP('" + servers().host() + "'," +
                              std::to_string(servers().port("SMTP_PLAIN_PORT")) + ",timeout=10); s.sendmail('" + from +
                              "',['" + to + "'],open('" + file.string() + "','rb').read()); s.quit()\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

std::string request_mail(const std::string& from, const std::string& to, const std::string& body,
                         const std::string& type = "text/plain") {
  // Headers end with CRLF and a blank line comes before the body; the charset is always utf-8, and
  // only the content type changes.
  return "From: Cliente <" + from + ">\r\nTo: " + to + "\r\nSubject: consulta\r\nMIME-Version: 1.0\r\nContent-Type: " +
         type + "; charset=utf-8\r\n\r\n" + body + "\r\n";
}

class ReplyCenterTest : public ::testing::Test {
 protected:
  ReplyCenterTest() {
    // Settings are global, so they are reset here and again in the destructor, which keeps one
    // test's folder, clock and handles out of the next.
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.folder.path());
    // The site clock reads the 14th of December at 10:00:30, the same day as the documents and
    // stage dates the tests add.
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));
    account.ca_file = servers().ca_file();
    account.connect_seconds = 5;
    account.stall_seconds = 10;

    mailbox_user = transport_test::fresh_user();
    asker = transport_test::fresh_user() + "@cliente.test";
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"HOST", Value(servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"CLASE_HOT", Value("STD")},
                         {"MAX_WAIT2", Value(60)}});
    site.add("NEGOCIOS", {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Demostración")}});
    site.add("NEGOCIOS", {{"CODIGO", Value("HOTEL2")}, {"DESCRIP", Value("Otro Hotel")}});

    ws.add_resources(center_resources());
    // Runtime errors raised while the window system handles messages are collected here rather
    // than stopping the test; run_center fails when it finds any of them.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt",
                            ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE, 0, 0, 800, 600, 0, 0);
    // The dialog host is owned by the frame window, and the Center is later created on it.
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    settings.XAPPHANDLE = frame;
  }

  ~ReplyCenterTest() override {
    // The Center's window may already have been destroyed, so it is checked before it is destroyed
    // here.
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  // A reply mailbox of `negocio` for `task`, read by `protocol` (0 POP3, 1 IMAP, 2 IMAPS).
  void add_mailbox(int task, int protocol, const std::string& negocio = "HOTEL1") {
    // Any protocol value other than 0 or 1 selects the IMAPS port.
    const char* port = protocol == 0 ? "POP3_PORT" : protocol == 1 ? "IMAP_PORT" : "IMAPS_PORT";
    site.add("MAIL_P", {{"NEGOCIO", Value(negocio)},
                        {"CASILLERO", Value(mailbox_user)},
                        {"PASSWORD", Value(servers().password())},
                        {"HOST", Value(servers().host())},
                        {"IMAP", Value(protocol)},
                        {"PORT_IN", Value(servers().port(port))},
                        {"DESCRIP", Value("Respuestas")},
                        {"EMAIL", Value(mailbox_user + "@hotel.test")},
                        {"TIPO", Value(task)}});
  }

  // Creating the Center runs one cycle of it; errors.front() is read only when the assertion
  // fails, that is, only when errors is not empty.
  void run_center() {
    center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }

  // Members are initialised in the order they are declared: clock must come before backend and
  // backend before ws, and services must follow site, account, engine and status_lines, since it
  // refers to each of them.
  notify_test::CatalogueSite site{"reply-center"};
  std::shared_ptr<data::ManualClock> clock_of_site =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 14), "10:00:30");
  ui::platform::ManualClock clock{Millis{5'000'000}};
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  CenterServices services{site.session, account, engine, {}, {},
                          [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string mailbox_user, asker;
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

TEST_F(ReplyCenterTest, EachTaskIsAnsweredThroughEachProtocol) {
  struct Case {
    const char* name;
    int task;
    int protocol;
    const char* body;
    const char* subject;  // Of the answer in the asker's mailbox.
    const char* text;     // Found in it.
  };
  const Case kCases[] = {
      {"forecast over POP3", replies::kForecast, 0, "FORECAST", "Pron", "PRONOSTICO DE OCUPACION"},
      {"points over IMAP", replies::kPoints, 1, "POINTS: CLAVE1", "CONSULTA DE PUNTOS", "Puntos canjeables"},
      {"sales over IMAPS", replies::kSales, 2, "VENTAS", "Ventas del D", "Hospedaje"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh users for each case, so the raw_messages counts see only this case's mail.
    mailbox_user = transport_test::fresh_user();
    asker = transport_test::fresh_user() + "@cliente.test";
    {
      // Every earlier mailbox row is deleted, each one under its own record lock, so the Center
      // reads only the mailbox of this case.
      auto mail_p = data::USE(site.session, {}, "MAIL_P");
      for (mail_p->GoTop(); !mail_p->Eof(); mail_p->Skip()) {
        data::RecordLock lock{*mail_p};
        mail_p->Delete();
        lock.commit();
      }
    }
    add_mailbox(c.task, c.protocol);
    site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value(asker)}});
    // The key is CLAVE plus the case's index: CLAVE0, CLAVE1 and CLAVE2; the points case is the
    // second one, index 1, so its request "POINTS: CLAVE1" finds the client added in that same
    // pass.
    site.add("AGE_RES", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("CL1")}, {"NOMBRE", Value("Ana Soto")},
                         {"CLAVE", Value("CLAVE" + std::to_string(&c - kCases))}, {"EMAIL", Value(asker)}});
    site.add("CONCEPT1", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("01")}, {"DESCRIP", Value("Hospedaje")},
                          {"TIPO", Value(1)}, {"IMP_CIERRE", Value(1)}});
    // The document is named after the asker so that each case adds a new row, dated the site's day
    // with concept 01, which the sales answer reads as "Hospedaje".
    site.add("DOCUMENT", {{"NEGOCIO", Value("HOTEL1")}, {"DOCUMENTO", Value("F-" + asker)},
                          {"FECHA", notify_test::day(2026, 12, 14)}, {"CONCEPTO", Value("01")},
                          {"BRUTO", Value(250)}, {"MONTO", Value(282.5)}});
    std::ofstream(startup::own_ini_file(startup::settings().program_folder))
        << "[RESPONDER]\n" << mailbox_user << "=" << asker << "\n";
    deliver(site.folder.path(), asker, mailbox_user + "@hotel.test",
            request_mail(asker, mailbox_user + "@hotel.test", c.body));

    // Destroys the previous case's Center window before a new Center is created.
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    run_center();

    EXPECT_TRUE(transport_test::raw_messages(mailbox_user).empty()) << "the request stays on the server";
    const std::vector<std::string> answers = transport_test::raw_messages(user_of(asker));
    ASSERT_EQ(answers.size(), 1u);
    // The answer is decoded to text; on a decoding failure the text is empty, so both checks below
    // fail instead of the test crashing.
    const auto text = [&] {
      transport::SeeEngine probe;
      probe.seeAttach(1, transport::kSeeAttachValue);
      auto decoded = transport::read_message_text(answers[0]);
      return decoded ? *decoded : std::string();
    }();
    EXPECT_TRUE(contains(text, c.subject)) << text.substr(0, 600);
    EXPECT_TRUE(contains(text, c.text)) << text.substr(0, 2000);
    // The spool kept the request and marks it analysed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site.folder.path() / "REPLIES" / "DONE"),
                            std::filesystem::directory_iterator()),
              static_cast<long>(&c - kCases) + 1);
  }
}

TEST_F(ReplyCenterTest, ASurveyAnswerIsStoredUnderTheMailboxsBusinessAndAlerts) {
  add_mailbox(replies::kSurvey, 0);
  const std::string manager = transport_test::fresh_user() + "@hotel.test";
  // CONSECUTIV starts at 7, so the stored answer is expected to get the next number, 8, as 15
  // digits with leading zeros.
  site.add("F_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CONSECUTIV", Value(7)}});
  // Four options on an item worth 10 points; the test expects answer 4 to give a result of 2.5.
  site.add("ITM_FRM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q1")}, {"DESCRIP", Value("Limpieza")},
                       {"PUNTAJE", Value(10)}, {"T_ITEMS", Value("[Excelente][Buena][Regular][Mala]")}});
  site.add("ITM_FRM2", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("Q1")}, {"RESPUESTAS", Value("4")},
                        {"TIPO", Value(0)}, {"C_NOTIFICA", Value("GER")}});
  site.add("NOTIF_FM", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("GER")}, {"EMAIL", Value(manager)}});
  // The markers come as HTML lines separated by <br/>, so the reading has to work through the HTML
  // form of the message.
  deliver(site.folder.path(), "encuestas@web.test", mailbox_user + "@hotel.test",
          request_mail("encuestas@web.test", mailbox_user + "@hotel.test",
                       "<html><body><b>XNEGOCIO HOTEL1<br/>XROOM 101<br/>XENCUESTA E1<br/>SURVEY_CONS S-9<br/>"
                       "Q1 4<br/></body></html>",
                       "text/html"));
  run_center();
  auto enc = data::USE(site.session, {}, "ENC_RFRM");
  enc->GoTop();
  ASSERT_FALSE(enc->Eof());
  EXPECT_EQ(enc->get("CONSECUTIV").text(), "000000000000008");
  EXPECT_DOUBLE_EQ(enc->get("RESULTADO").number(), 2.5);
  const std::vector<std::string> alerts = transport_test::raw_messages(user_of(manager));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(contains(alerts[0], "ALERTA DE ENCUESTA"));
  // The Center's business is its own again after the mailbox's messages.
  EXPECT_EQ(data::ALLTRIM(center->Negocio.text()), "HOTEL1");
}

TEST_F(ReplyCenterTest, AnApprovalReplyFromTheApproverMovesThePurchaseAndAForgeryDoesNot) {
  add_mailbox(replies::kPurchaseApproval, 2);
  const std::string approver = transport_test::fresh_user() + "@hotel.test";
  for (const char* code : {"E001", "E002", "E003"})
    site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}});
  site.add("AUTORIZA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(approver)}, {"CODIGO", Value("JEFE")}});
  const std::uint32_t recno = site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("C-1001")},
                                                   {"ETAPA", Value("E002")}, {"COMP_CORP", Value(1)},
                                                   {"HIST_AUTO", Value("[E002,JEFE]")}});
  site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(approver)}, {"PROG_MAIL", Value(mailbox_user)},
                        {"ETAPAS_2", Value("[E002][E003]")}});
  // The token depends on the secret stored in the site folder, so it matches only what this site's
  // Center checks against.
  const data::Result<approvals::SiteSecret> secret = approvals::SiteSecret::load_or_create(site.folder.path());
  ASSERT_TRUE(secret);
  // A token over business, document kind, movement C-1001, stage E002, approver and status 1; any
  // change to one of these fields gives a different token.
  const std::string token =
      approvals::CALC_CHECKSUM(*secret, {"HOTEL1", approvals::DocumentKind::Purchase, "C-1001", "E002", approver, 1});
  const auto markers = [&](const std::string& checksum) {
    return "Aprobado.\r\n\r\nCHECKSUM " + checksum + "<BR>\r\nMONITOR " + approver +
           "<BR>\r\nNUMREF C-1001<BR>\r\nCODETAP1 E002<BR>\r\nSTATUS 1<BR>";
  };
  // First the forgeries: a made-up token, and the right token from somebody else.
  deliver(site.folder.path(), approver, mailbox_user + "@hotel.test",
          request_mail(approver, mailbox_user + "@hotel.test", markers(std::string(64, 'B'))));
  // The right token, but sent by a different sender.
  deliver(site.folder.path(), "intruso@x.test", mailbox_user + "@hotel.test",
          request_mail("intruso@x.test", mailbox_user + "@hotel.test", markers(token)));
  run_center();
  EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "ETAPA").text()), "E002");
  std::vector<std::string> told = transport_test::raw_messages(user_of(approver));
  // The test expects both rejections to be reported to the approver, each marked "no Procesada".
  EXPECT_EQ(told.size(), 2u);
  for (const std::string& mail : told) EXPECT_TRUE(contains(mail, "no Procesada")) << mail.substr(0, 400);

  // Then the approver's own reply, read in the next cycle.
  deliver(site.folder.path(), approver, mailbox_user + "@hotel.test",
          request_mail(approver, mailbox_user + "@hotel.test", markers(token)));
  // Runs a second cycle on the same Center, which reads the newly delivered reply.
  center->DO_MAIL();
  // After a valid reply the purchase moves from E002 to E003, the next of the stage codes added
  // above.
  EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "ETAPA").text()), "E003");
  told = transport_test::raw_messages(user_of(approver));
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(contains(told[2], "Compra Autorizada"));
}

TEST_F(ReplyCenterTest, TheAprobarLinkOfTheMailedRequestMovesThePurchaseInTheNextCycle) {
  add_mailbox(replies::kPurchaseApproval, 1);
  const std::string approver = transport_test::fresh_user() + "@hotel.test";
  {
    // NOTIFICA3 is turned on in the DEFMAIL row before the Center runs, and the first cycle then
    // sends the approval request.
    auto defmail = data::USE(site.session, {}, "DEFMAIL");
    defmail->GoTop();
    data::RecordLock lock{*defmail};
    defmail->put("NOTIFICA3", Value(1));
    lock.commit();
  }
  // The site clock's 10:00:30 falls between HORA1 and HORA2 for every stage.
  for (const char* code : {"E001", "E002", "E003"})
    site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(code)}, {"NOTIFICAR1", Value(1)},
                          {"HORA1", Value("08:00")}, {"HORA2", Value("18:00")}});
  site.add("AUTORIZA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(approver)}, {"CODIGO", Value("JEFE")}});
  const std::uint32_t recno = site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("C-1001")},
                                                   {"DESCRIP", Value("Blancos")}, {"ETAPA", Value("E002")},
                                                   {"COMP_CORP", Value(1)}, {"FECHA_ETAP", notify_test::day(2026, 12, 14)},
                                                   {"HORA_ETAP", Value("09:00:00")}, {"HIST_AUTO", Value("[E002,JEFE]")}});
  site.add("DET_COM", {{"NEGOCIO", Value("HOTEL1")}, {"MOVIMIENTO", Value("C-1001")}, {"DESCRIP", Value("Sábanas")},
                       {"CANTIDAD", Value(3)}, {"COSTO", Value(10)}});
  site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")}, {"EMAIL", Value(approver)}, {"PROG_MAIL", Value(mailbox_user)},
                        {"ETAPAS_2", Value("[E002]")}});
  // This first cycle only mails the request to the approver; nothing has been approved yet.
  run_center();
  const std::vector<std::string> requests = transport_test::raw_messages(user_of(approver));
  ASSERT_EQ(requests.size(), 1u);
  // Saved to a file because the script reads the request from a path.
  const std::filesystem::path request = site.folder.path() / "request-to-approve.eml";
  std::ofstream(request, std::ios::binary) << requests[0];
  // The approver's mail program opens the "Aprobar" link and sends what it prepared.
  const std::string command =
      std::string("/usr/bin/python3 " QV_SOURCE_DIR "/tests/notify/approvals/mail_program.py ") + request.string() +
      " Aprobar " + approver + " " + servers().host() + " " + std::to_string(servers().port("SMTP_PLAIN_PORT")) +
      " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The reply the script sent has to be waiting in the reply mailbox before the next cycle starts.
  ASSERT_EQ(transport_test::raw_messages(mailbox_user).size(), 1u);

  center->DO_MAIL();
  EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "ETAPA").text()), "E003");
  bool authorised = false;
  for (const std::string& mail : transport_test::raw_messages(user_of(approver)))
    authorised = authorised || contains(mail, "Compra Autorizada");
  EXPECT_TRUE(authorised);
  // The same reply sent again (a replay) finds the purchase moved on and moves nothing.
  ASSERT_EQ(std::system(command.c_str()), 0);
  center->DO_MAIL();
  EXPECT_EQ(data::ALLTRIM(site.read("ENC_COM", recno, "ETAPA").text()), "E003");
}

TEST_F(ReplyCenterTest, AnInactiveOrUnreachableMailboxIsNotReadAndTheCycleGoesOn) {
  add_mailbox(replies::kForecast, 0);
  {
    auto mail_p = data::USE(site.session, {}, "MAIL_P");
    // The first mailbox is marked inactive, so the request delivered to it below is expected to
    // stay on the server.
    mail_p->GoTop();
    data::RecordLock lock{*mail_p};
    mail_p->put("INACTIVO", Value(1));
    lock.commit();
  }
  // A second mailbox whose port is 1, so connecting to it fails; the cycle has to report this and
  // carry on.
  site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")}, {"CASILLERO", Value("nadie")}, {"PASSWORD", Value("x")},
                      {"HOST", Value(servers().host())}, {"IMAP", Value(1)}, {"PORT_IN", Value(1)},
                      {"DESCRIP", Value("Caido")}, {"TIPO", Value(0)}});
  deliver(site.folder.path(), asker, mailbox_user + "@hotel.test",
          request_mail(asker, mailbox_user + "@hotel.test", "FORECAST"));
  run_center();
  EXPECT_EQ(transport_test::raw_messages(mailbox_user).size(), 1u);
  bool reported = false;
  // The connection failure is expected only as a status line; run_center already checked that no
  // runtime error was raised.
  for (const std::string& line : status_lines) reported = reported || contains(line, "Error conectando POP3 Caido");
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace notify
