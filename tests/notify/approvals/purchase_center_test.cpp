// The purchase kind inside the Notification Center, end to end: one cycle on the headless window
// system mails the approval request through the sandbox; the approver's mail program (a script that
// opens the "Aprobar" mailto: link as mail programs do) answers to the reply mailbox; the answer, read
// back from that mailbox as the reply side reads its markers, passes the token verification.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "approvals_site.h"
#include "data/demo_site.h"
#include "notify/approvals/reply_check.h"
#include "notify/mailserver.h"
#include "startup/settings.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"

namespace notify {
namespace {

using approvals::testing::day;
using data::Value;
using ui::platform::Handle;
using ui::platform::Millis;

const test_support::MailServers& servers() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

const ui::platform::ResourceScript& center_resources() {
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

// A marker as the reply side reads it: the whole text in capitals, the first line holding the
// keyword, the keyword and one blank removed, every ":" removed, trimmed, cut before the first "<BR".
std::string marker(const std::string& message, const std::string& keyword) {
  const std::string text = data::UPPER(message);
  const std::size_t at = text.find(keyword);
  if (at == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  std::string line = text.substr(start, text.find('\n', at) - start);
  if (const std::size_t k = line.find(keyword + " "); k != std::string::npos)
    line.erase(k, keyword.size() + 1);
  std::string clean;
  for (char c : line)
    if (c != ':' && c != '\r') clean += c;
  clean = data::ALLTRIM(clean);
  const std::size_t br = clean.find("<BR");
  return br == std::string::npos ? "" : data::ALLTRIM(clean.substr(0, br));
}

class PurchaseCenterTest : public ::testing::Test {
 protected:
  PurchaseCenterTest() {
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.folder.path());
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    settings.XUSER_ABREVIA = "ADM";
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));

    approver = transport_test::fresh_user() + "@hotel.test";
    replies = transport_test::fresh_user() + "@hotel.test";
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"HOST", Value(servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"MAX_WAIT2", Value(60)},
                         {"NOTIFICA3", Value(1)}});
    site.add("NEGOCIOS", {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Demostración")}});
    for (const char* code : {"E001", "E002", "E003"})
      site.add("ETAPAS_C", {{"NEGOCIO", Value("HOTEL1")},
                            {"CODIGO", Value(code)},
                            {"DESCRIP", Value(std::string("Etapa ") + code)},
                            {"NOTIFICAR1", Value(1)},
                            {"HORA1", Value("08:00")},
                            {"HORA2", Value("18:00")}});
    site.add("ENC_COM", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value("C-1001")},
                         {"DESCRIP", Value("Blancos para habitaciones")},
                         {"ETAPA", Value("E002")},
                         {"COMP_CORP", Value(1)},
                         {"NOM_PROV", Value("Textiles del Sur")},
                         {"FECHA_ETAP", day(2026, 12, 14)},
                         {"HORA_ETAP", Value("09:00:00")},
                         {"HIST_AUTO", Value("[E002,JEFE]")}});
    site.add("DET_COM", {{"NEGOCIO", Value("HOTEL1")},
                         {"MOVIMIENTO", Value("C-1001")},
                         {"DESCRIP", Value("Sábanas")},
                         {"CANTIDAD", Value(3)},
                         {"COSTO", Value(10)},
                         {"DESCUENTO", Value(10)},
                         {"IMPUESTO", Value(13)}});
    site.add("NOTIFICA", {{"NEGOCIO", Value("HOTEL1")},
                          {"EMAIL", Value(approver)},
                          {"PROG_MAIL", Value("aprobaciones")},
                          {"ETAPAS_2", Value("[E002][E003]")}});
    site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")},
                        {"CASILLERO", Value("aprobaciones")},
                        {"DESCRIP", Value("Autorización de compras")},
                        {"EMAIL", Value(replies)},
                        {"TIPO", Value(3)},
                        {"INACTIVO", Value(1)}});

    ws.add_resources(center_resources());
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt",
                            ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE, 0, 0, 800, 600, 0, 0);
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    settings.XAPPHANDLE = frame;
  }

  ~PurchaseCenterTest() override {
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  std::vector<std::filesystem::path> mailbox(const std::string& address) {
    std::vector<std::filesystem::path> files;
    int n = 0;
    for (const std::string& raw : transport_test::raw_messages(user_of(address))) {
      files.push_back(site.folder.path() / (user_of(address) + std::to_string(++n) + ".eml"));
      std::ofstream(files.back(), std::ios::binary) << raw;
    }
    return files;
  }

  // Clicks a link of a mail in the approver's mail program and sends what it prepared.
  int answer(const std::filesystem::path& mail, const char* link) {
    const std::string command =
        std::string("/usr/bin/python3 " QV_SOURCE_DIR "/tests/notify/approvals/mail_program.py ") +
        mail.string() + " " + link + " " + approver + " " + servers().host() + " " +
        std::to_string(servers().port("SMTP_PLAIN_PORT")) + " > /dev/null";
    return std::system(command.c_str());
  }

  approvals::testing::ApprovalSite site;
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
  std::string approver, replies;
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

TEST_F(PurchaseCenterTest, TheAprobarLinkOfTheMailedRequestAnswersWithMarkersTheVerifierAccepts) {
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  ASSERT_TRUE(errors.empty()) << errors.front();

  const std::vector<std::filesystem::path> requests = mailbox(approver);
  ASSERT_EQ(requests.size(), 1u);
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
  EXPECT_EQ(markers.checksum.size(), 64u);

  const data::Result<approvals::SiteSecret> secret =
      approvals::SiteSecret::load_or_create(site.folder.path());
  ASSERT_TRUE(secret) << secret.error().text;
  auto enc_com = data::USE(site.session, {}, "ENC_COM", "ENC_COM");
  auto notifica = data::USE(site.session, {}, "NOTIFICA", "NOTIFICA");
  approvals::PurchaseBook book(*enc_com, *notifica);
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::Valid);
  markers.numref = "C-1002";
  EXPECT_EQ(approvals::verify_reply(*secret, markers, book), approvals::ReplyVerdict::UnknownDocument);

  // The "Rechazar" link answers with status 0 and the same token.
  ASSERT_EQ(answer(requests[0], "Rechazar"), 0);
  const std::vector<std::string> both = transport_test::raw_messages(user_of(replies));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(marker(both[1], "STATUS"), "0");
  EXPECT_EQ(marker(both[1], "CHECKSUM"), markers.checksum);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace notify
