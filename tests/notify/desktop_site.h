/*
 * Builds, for each test, the demo site from the source tree's schema catalogue in a temporary
 * folder, then a headless window system loaded with the mail dialogs' resource scripts, a frame
 * and its MDI client, and hands both windows to the dialog host. The constructor routes the
 * backend's message-box lines into `log` and the window system's runtime errors into `errors`.
 * SetUp builds the site and windows, and TearDown resets the process settings again. Tests drive
 * dialogs through `person`, drain queued messages with `pump`, and read tables back through
 * `dump`.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/clock.h"
#include "data/demo_site.h"
#include "data/message_box_sink.h"
#include "data/schema_catalogue.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "startup/settings.h"
#include "support/temp_folder.h"
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/person_input.h"
#include "ui/platform/resource_script.h"

namespace notify::testing {

// The demo site with the program's dialog resources, a frame and its client window, headless: what
// the operator's dialogs open on. Message boxes are answered with their default button and kept in
// `log`.
class DesktopSite : public ::testing::Test {
 public:
  // The backend and window system share the manual clock, so time moves only when a test moves it.
  // `clock` and `log` are declared before `backend` and `ws`, so both exist when these are
  // constructed.
  DesktopSite() : backend(clock, [this](std::string_view line) { log.emplace_back(line); }), ws(clock, backend) {
    // Errors raised while a message is handled are collected here instead of escaping, so a test
    // can end by checking that `errors` is empty.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.what());
    });
  }

  void SetUp() override {
    // The settings are process-wide, so resetting here and in TearDown keeps one test's program
    // folder and mail values out of the next.
    startup::reset_settings();
    auto catalogue = data::SchemaCatalogue::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "schema");
    ASSERT_TRUE(catalogue) << catalogue.error().text;
    const data::SiteBuilder builder(*catalogue, data::cdx_index_creator(session.page_cache()));
    // The demo site is built at a fixed day and time, so its rows come out the same on every run.
    const data::ManualClock today(data::Date::from_ymd(2026, 12, 11), "10:30:00");
    ASSERT_TRUE(data::create_demo_site(builder, session, folder.path(), data::DemoMailSandbox{}, today));
    startup::settings().program_folder = data::ProgramFolder(folder.path());
    for (const char* name : {"mail_p.rc", "f_mail.rc"}) {
      auto script = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" / name);
      ASSERT_TRUE(script) << script.error().text;
      ws.add_resources(*script);
    }
    // The frame and its client, 40 pixels shorter, become the window pair given to the host once
    // both exist.
    ws.REGISTERCLASS("Frame");
    frame = ws.CREATEWINDOW("Frame", "frame", ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE, 0, 0, 1200, 800,
                            0, 0);
    ws.set_main_frame(frame);
    client = ws.CREATEWINDOW("MdiClient", "", ui::platform::WS_CHILD | ui::platform::WS_VISIBLE, 0, 0, 1200, 760,
                             frame, 0);
    host.set_windows(frame, client);
  }
  void TearDown() override { startup::reset_settings(); }

  // Dispatches until the queue is empty, so effects of a click or an edit that arrive as posted
  // messages have happened before the test looks.
  void pump() {
    ui::platform::Message message;
    while (ws.PEEKMESSAGE(message, 0, 0, 0, ui::platform::PM_REMOVE)) ws.DISPATCHMESSAGE(message);
  }

  // The table's rows as `qvtable dump` prints them: what another program of the suite reads.
  std::string dump(const std::string& table, bool deleted = false) {
    // Names on disk may be in any case, so each one is upper-cased before it is compared with
    // `table` + ".DBF". For example, "e_msgs.dbf" matches "E_MSGS", which means `table` must be
    // given in upper case.
    std::filesystem::path file;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "BASES")) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == table + ".DBF") file = entry.path();
    }
    // A missing table fails the test, but the command still runs with an empty path and its error
    // output is returned.
    EXPECT_FALSE(file.empty()) << table;
    // The tool and file paths are quoted for the shell, and stderr is merged into the pipe so a
    // failing dump's message ends up in the returned text.
    const std::string command =
        std::string("'") + QVTABLE_PATH + "' dump '" + file.string() + "'" + (deleted ? " --deleted" : "") + " 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t read = 0;
      while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, read);
      // A nonzero exit fails the test and prints what the tool wrote. If the pipe cannot be
      // opened, the result is an empty string.
      EXPECT_EQ(::pclose(pipe), 0) << out;
    }
    return out;
  }

  // The log lines of the message boxes shown so far.
  std::vector<std::string> message_boxes() const { return log; }

  test_support::TempFolder folder{"desktop_site"};
  // Message boxes from the table layer go to standard error and are kept apart from the window
  // backend's `log`.
  data::HeadlessMessageBoxSink sink{std::cerr};
  data::SteadyRetryClock retry_clock;
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, sink, retry_clock};
  ui::platform::ManualClock clock{ui::platform::Millis{1'000'000}};
  std::vector<std::string> log;
  ui::platform::HeadlessBackend backend;
  ui::platform::WindowSystem ws;
  ui::DialogHost host{ws, 0, 0};
  ui::platform::PersonInput person{ws};
  std::vector<std::string> errors;
  ui::platform::Handle frame = 0;
  ui::platform::Handle client = 0;
};

}  // namespace notify::testing
