#pragma once

// The Notification Center on the headless window system over a small site whose mail goes through
// the test sandbox: the ground of the end-to-end tests of the approval kinds. An approver's mail
// program (mail_program.py, which opens a mailto: link as mail programs do) answers the requests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "approvals_site.h"
#include "data/demo_site.h"
#include "notify/mailserver.h"
#include "startup/settings.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"

namespace notify::approvals::testing {

inline const test_support::MailServers& center_servers() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

inline const ui::platform::ResourceScript& center_resources() {
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

inline std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

// A marker as the reply side reads it: the whole text in capitals, the first line holding the
// keyword, the keyword and one blank removed, every ":" removed, trimmed, cut before the first "<BR".
inline std::string marker(const std::string& message, const std::string& keyword) {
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

// HOTEL1 with its DEFMAIL row (notification kind `kind_flag` on) pointing at the sandbox, the demo
// templates in HTML/, a fresh approver address and a reply mailbox "aprobaciones" answering to a
// fresh address; the site's clock stands at Monday 14 December 2026, 10:00:30.
class ApprovalCenterTest : public ::testing::Test {
 protected:
  explicit ApprovalCenterTest(std::string_view kind_flag) {
    using data::Value;
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.folder.path());
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(center_servers().port("SMTP_PLAIN_PORT"));
    settings.XUSER_ABREVIA = "ADM";
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));

    approver = transport_test::fresh_user() + "@hotel.test";
    replies = transport_test::fresh_user() + "@hotel.test";
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"HOST", Value(center_servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"MAX_WAIT2", Value(60)},
                         {kind_flag, Value(1)}});
    site.add("NEGOCIOS", {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Demostración")}});
    site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")},
                        {"CASILLERO", Value("aprobaciones")},
                        {"DESCRIP", Value("Autorizaciones")},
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

  ~ApprovalCenterTest() override {
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  // Opens the Center, whose first cycle runs at once.
  void run_one_cycle() {
    center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }

  // The messages in a user's mailbox, each saved to a file of the site folder.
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
        mail.string() + " " + link + " " + approver + " " + center_servers().host() + " " +
        std::to_string(center_servers().port("SMTP_PLAIN_PORT")) + " > /dev/null";
    return std::system(command.c_str());
  }

  ApprovalSite site;
  std::shared_ptr<data::ManualClock> clock_of_site =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 14), "10:00:30");
  ui::platform::ManualClock clock{ui::platform::Millis{5'000'000}};
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  ui::platform::Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  CenterServices services{site.session, account,
                          engine,       {},
                          {},           [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string approver, replies;
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

}  // namespace notify::approvals::testing
