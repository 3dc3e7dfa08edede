// The Notification Center on the headless window system, against the sandbox's real SMTP server:
// construction, the cycle on timer 1, the heartbeat on timer 2, dropped ticks, the switches, and a
// run-time error inside a cycle. Timers move with the window system's manual clock; nothing sleeps.
#include "notify/mailserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/health_file.h"
#include "data/heartbeat.h"
#include "data/record_change.h"
#include "data/record_lock.h"
#include "data/server/server_session.h"
#include "data/server/site_transfer.h"
#include "base/runtime_error.h"
#include "data/site_builder.h"
#include "data/use_table.h"
#include "data/wtable_test_support.h"  // tests/data/
#include "startup/settings.h"
#include "support/mail_servers.h"
#include "support/pg_server.h"
#include "support/temp_folder.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/person_input.h"
#include "ui/platform/resource_script.h"

namespace notify {
namespace {

using data::Value;
using ui::platform::Handle;
using ui::platform::Millis;
using Steps = std::vector<std::string>;

// The sandbox mail servers, located through directories given at build time.
const test_support::MailServers& servers() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

const ui::platform::ResourceScript& center_resources() {
  // Loaded once, on first use, and shared by every test. Without the dialog resources no test can
  // run, so a failed load aborts.
  static const ui::platform::ResourceScript script = [] {
    auto loaded =
        ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

// A site with the Center's tables and one DEFMAIL row pointing at the sandbox, a window system on a
// manual clock with a frame, and the services the Center runs on. The Center opens on demand.
class MailServerTest : public testing::Test {
 protected:
  // Order matters: the empty site exists before the settings point at it, and the SMTP port comes
  // from the sandbox. A fresh recipient each test keeps message counts to this test's mail.
  MailServerTest() {
    const data::SiteBuilder builder(data::testing::source_catalogue(), data::cdx_index_creator(session.page_cache()));
    if (!builder.create_empty_site(site.path())) std::abort();
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.path());
    settings.workstation_clock = today;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    recipient = transport_test::fresh_user() + "@localhost";

    ws.add_resources(center_resources());
    // Runtime errors raised while a message is dispatched are collected instead of propagating;
    // tests assert `errors` stays empty.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt", ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE,
                            0, 0, 800, 600, 0, 0);
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    // XAPPHANDLE is set to the frame that the dialog host also parents to.
    settings.XAPPHANDLE = frame;

    defmail = data::USE(session, {}, "DEFMAIL", "DEFMAIL");
    data::ADD_NEW_REC(session);
    defmail->put("NEGOCIO", Value("HOTEL1"));
    defmail->put("NEGOCIO_H", Value("HOTEL1"));
    defmail->put("HOST", Value(servers().host()));
    defmail->put("USERADDR", Value("notifica@localhost"));
    defmail->put("USERNAME", Value("Notificaciones"));
    // MAX_WAIT2 30 makes the cycle period 30 s, which is why the tests advance the clock by 30'000
    // ms.
    defmail->put("MAX_WAIT2", Value(30));
    data::UNLOCK_NEW_REC(session);
  }

  ~MailServerTest() override {
    // Destroys the Center's window if it still exists, so its timers do not outlive the fixture.
    // Tests that destroy it themselves set center to nullptr first.
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  void set_defmail(std::string_view field, const Value& value) {
    // Always edits the first DEFMAIL row, under a record lock that is committed.
    defmail->GoTop();
    data::RecordLock lock{*defmail};
    defmail->put(field, value);
    lock.commit();
  }

  // Queues a ready plain-text row for the sandbox recipient.
  void queue(const std::string& subject, int listo = 1) {
    auto msgs = data::USE(session, {}, "E_MSGS", "E_MSGS1");
    data::ADD_NEW_REC(session);
    msgs->put("FECHA", Value(today->today()));
    msgs->put("HORA", Value(today->time_of_day()));
    msgs->put("NEGOCIO", Value("HOTEL1"));
    msgs->put("TO_USER", Value(recipient));
    msgs->put("SUBJECT", Value(subject));
    msgs->put("BODY", Value("Mensaje de prueba.\r\n"));
    // A row with LISTO 0 is not ready; the Center leaves its ENVIADO at 0.
    msgs->put("LISTO", Value(listo));
    data::UNLOCK_NEW_REC(session);
  }

  // ENVIADO of every outbox row, in record order.
  std::vector<int> sent_flags() {
    // Opened with no order given, so the flags come in record order.
    auto msgs = data::USE(session, {}, "E_MSGS");
    std::vector<int> flags;
    for (msgs->GoTop(); !msgs->Eof(); msgs->Skip()) flags.push_back(static_cast<int>(msgs->get("ENVIADO").number()));
    return flags;
  }

  MAILSERVER& open_center() {
    // Opening already runs the first cycle; the tests see rows sent right after this call. on_step
    // records each step name and then runs during_step, if set, in the middle of the cycle.
    center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
    center->on_step = [this](std::string_view step) {
      steps.emplace_back(step);
      if (during_step) during_step(std::string(step));
    };
    return *center;
  }

  // Dispatches what is waiting, timers that are due included.
  void pump() {
    ui::platform::Message message;
    // Drains the queue with PM_REMOVE; timers that are due under the manual clock are dispatched
    // in the same loop.
    while (ws.PEEKMESSAGE(message, 0, 0, 0, ui::platform::PM_REMOVE)) {
      ws.TRANSLATEMESSAGE(message);
      ws.DISPATCHMESSAGE(message);
    }
  }

  void advance(Millis step) {
    // Nothing fires until pump, so a timer fires exactly when the clock reaches its period.
    clock.advance(step);
    pump();
  }

  // Only exact "RESPONDER" entries count, one per cycle; "RESPONDER: connection open" is not a
  // cycle start.
  int cycles() const { return static_cast<int>(std::count(steps.begin(), steps.end(), "RESPONDER")); }

  std::string heartbeat_file() {
    // A beat file that does not exist reads as an empty string.
    std::ifstream in(site.path() / "HBEAT" / "MAILSERV.HBT", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::TempFolder site{"center"};
  data::testing::ManualRetryClock retry_clock;
  data::testing::RecordingMessageBoxSink messages{&retry_clock};
  // Members are built in declaration order: session needs messages and retry_clock above it,
  // backend needs clock and log, ws needs clock and backend, and services needs session, account,
  // engine and status_lines.
  data::TableSession session{data::TableSettings{site.path(), "", 0, "", "MLS", "DBFCDX"}, messages, retry_clock};
  std::shared_ptr<data::ManualClock> today =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 11), "10:00:00");
  ui::platform::ManualClock clock{Millis{5'000'000}};
  std::vector<std::string> log;
  ui::platform::HeadlessBackend backend{clock, [this](std::string_view line) { log.emplace_back(line); }};
  ui::platform::WindowSystem ws{clock, backend};
  Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  std::unique_ptr<data::WDBTable> defmail;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  // status_lines catches the lines the Center echoes when no window is visible.
  CenterServices services{session, account, engine, {}, {},
                          [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string recipient;
  MAILSERVER* center = nullptr;
  Steps steps;
  std::function<void(const std::string&)> during_step;
  std::vector<std::string> errors;
};

TEST_F(MailServerTest, OpensFillsItsFieldsAndSwitchesAndSendsTheReadyRowsInItsFirstCycle) {
  set_defmail("NOTIFICA2", Value(1));
  set_defmail("NOTIFICA6", Value(1));
  queue("Primera");
  queue("Segunda");
  queue("En preparación", 0);
  MAILSERVER& c = open_center();

  // Built from the manual date 2026-12-11, 10:00:00: day/month/two-digit year, then the time.
  EXPECT_EQ(c.item_text(kFieldUp), "11/12/26 10:00:00");
  for (const NotificationKind& kind : kNotificationKinds) {
    SCOPED_TRACE(kind.flag);
    // Only the check boxes for the two flags set above are expected checked.
    EXPECT_EQ(c.is_checked(kind.check_box), kind.check_box == 1002 || kind.check_box == 1006);
  }
  // The third row has LISTO 0 and stays unsent.
  EXPECT_EQ(sent_flags(), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(c.nSent, 2);
  EXPECT_EQ(c.in_sending, 0);
  EXPECT_EQ(transport_test::raw_messages(recipient.substr(0, recipient.find('@'))).size(), 2u);
  // The Center wrote its heartbeat when it opened.
  EXPECT_FALSE(heartbeat_file().empty());
  // Nobody sees the window headless: the fields were echoed as lines.
  EXPECT_NE(std::find(status_lines.begin(), status_lines.end(), "Up: 11/12/26 10:00:00"), status_lines.end());
  EXPECT_TRUE(errors.empty());
}

// The engine state is the process's: a connection another part holds open (a test mail of the
// settings dialog, an error report) keeps the reply poll away from the mailboxes.
TEST_F(MailServerTest, TheReplyPollWaitsWhileAnotherPartHoldsTheMailConnection) {
  MAILSERVER& c = open_center();
  steps.clear();
  // Any non-empty value, even 0, counts as a held connection; the empty Value() set below releases
  // it.
  engine.XSEECONNECTED = Value(0);
  c.DO_MAIL();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "RESPONDER: connection open"), steps.end());
  engine.XSEECONNECTED = Value();
  steps.clear();
  c.DO_MAIL();
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "RESPONDER: connection open"), steps.end());
}

// A monitoring check reads the server's health without sending mail: every cycle rewrites it.
TEST_F(MailServerTest, EveryCycleRewritesTheHealthFileBesideTheHeartbeat) {
  queue("Primera");
  queue("En preparación", 0);
  // Wall-clock seconds: the health times are checked against real time, not the manual clock.
  const std::int64_t before = std::time(nullptr);
  MAILSERVER& c = open_center();
  data::Result<data::HealthRecord> health = data::read_health(data::ProgramFolder(site.path()));
  ASSERT_TRUE(health) << health.error().text;
  EXPECT_GE(health->last_cycle, before);
  EXPECT_GE(health->last_send, before);
  EXPECT_GE(health->last_poll, before);
  // Outbox depth 1 counts the LISTO 0 row, left after the first cycle sent "Primera".
  EXPECT_EQ(health->outbox_depth, 1);  // The row still being prepared.
  EXPECT_EQ(health->failed_cycles, 0);
  // cycle_seconds comes from MAX_WAIT2 30.
  EXPECT_EQ(health->cycle_seconds, 30);

  // The SMTP server cannot be reached: the cycle still ends, and its failure is counted.
  startup::settings().XEMAIL_SMTP_PORT = Value(1);
  queue("Segunda");
  for (int i = 1; i <= 2; ++i) {
    c.DO_MAIL();
    health = data::read_health(data::ProgramFolder(site.path()));
    ASSERT_TRUE(health);
    // failed_cycles grows by one for each failing cycle: 1, then 2.
    EXPECT_EQ(health->failed_cycles, i);
    // Depth 2: the unsent "Segunda" plus the row still being prepared.
    EXPECT_EQ(health->outbox_depth, 2);
    EXPECT_NE(health->last_error.find("Error conectando SMTP!"), std::string::npos) << health->last_error;
  }
}

TEST_F(MailServerTest, RunsACycleEveryMaxWait2SecondsAndBeatsEveryMinute) {
  struct Case {
    int max_wait2;
    Millis period;
  };
  // MAX_WAIT2 0 gives a 60 s period.
  const Case kCases[] = {{30, Millis{30'000}}, {0, Millis{60'000}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.max_wait2);
    set_defmail("MAX_WAIT2", Value(c.max_wait2));
    MAILSERVER& opened = open_center();
    steps.clear();
    // One millisecond short of the period: no cycle yet.
    advance(c.period - Millis{1});
    EXPECT_EQ(cycles(), 0);
    advance(Millis{1});
    EXPECT_EQ(cycles(), 1);
    advance(c.period);
    EXPECT_EQ(cycles(), 2);
    // Closing the window lets the next case open a fresh Center with the new MAX_WAIT2; center is
    // cleared so the destructor skips it.
    ws.DESTROYWINDOW(opened.hWnd());
    center = nullptr;
  }
}

TEST_F(MailServerTest, TheHeartbeatTimerRewritesTheBeatFile) {
  // An hour's period keeps cycles from running during this minute.
  set_defmail("MAX_WAIT2", Value(3600));
  open_center();
  const std::string first = heartbeat_file();
  // A later time makes the next beat line differ from the first.
  today->set(data::Date::from_ymd(2026, 12, 11), "10:01:00");
  // The heartbeat timer's period is 60'000 ms; one millisecond short, the file is unchanged.
  advance(Millis{59'999});
  EXPECT_EQ(heartbeat_file(), first);
  advance(Millis{1});
  EXPECT_NE(heartbeat_file(), first);
  EXPECT_EQ(heartbeat_file(), data::heartbeat_line(data::Date::from_ymd(2026, 12, 11), "10:01:00"));
}

TEST_F(MailServerTest, WithEverySwitchOffACycleStillPollsFollowsUpDeliversFilesAndDispatches) {
  open_center();
  steps.clear();
  queue("Sin notificaciones");
  advance(Millis{30'000});
  // With every switch off, no CHECK_ step for a kind runs, yet dispatch still sends the queued
  // row.
  EXPECT_EQ(steps, (Steps{"RESPONDER", "FOLLOWUP", "CHECK_E_FTP", "dispatch"}));
  EXPECT_EQ(sent_flags(), (std::vector<int>{1}));
}

TEST_F(MailServerTest, ATickThatArrivesDuringACycleIsDropped) {
  open_center();
  steps.clear();
  int nested_cycles = -1;
  // Runs inside the cycle, at its FOLLOWUP step, while the cycle is still marked as running.
  during_step = [&](const std::string& step) {
    if (step != "FOLLOWUP") return;
    // The cycle pumps messages while it works; a whole period (and a heartbeat) passes meanwhile.
    clock.advance(Millis{60'000});
    pump();
    nested_cycles = cycles();
  };
  advance(Millis{30'000});
  // The cycle tick that came due during the cycle started no second cycle.
  EXPECT_EQ(nested_cycles, 1);
  during_step = nullptr;
  // Dropped, not queued: nothing runs until the next period is due.
  pump();
  EXPECT_EQ(cycles(), 1);
  advance(Millis{30'000});
  EXPECT_EQ(cycles(), 2);
}

TEST_F(MailServerTest, ClickingASwitchRewritesAllSevenFlags) {
  set_defmail("NOTIFICA3", Value(1));
  MAILSERVER& c = open_center();
  ui::platform::PersonInput person(ws);
  // Clicking 1005 switches its flag on; the handler rewrites all seven flags from the boxes.
  person.click(c.item(1005));
  pump();
  defmail->GoTop();
  std::vector<int> flags;
  for (const NotificationKind& kind : kNotificationKinds) flags.push_back(static_cast<int>(defmail->get(kind.flag).number()));
  // The third flag set before opening and the fifth switched on by the click.
  EXPECT_EQ(flags, (std::vector<int>{0, 0, 1, 0, 1, 0, 0}));
  // The next cycle runs the kinds switched on now.
  steps.clear();
  advance(Millis{30'000});
  EXPECT_EQ(steps, (Steps{"RESPONDER", "CHECK_COMPRAS", "CHECK_ACCIONES", "FOLLOWUP", "CHECK_E_FTP", "dispatch"}));
}

TEST_F(MailServerTest, AnErrorInsideACycleReachesTheErrorHandlerAndTheCenterGoesOn) {
  open_center();
  during_step = [](const std::string& step) {
    // Throwing at CHECK_E_FTP cuts the cycle short before dispatch.
    if (step == "CHECK_E_FTP") throw data::RuntimeError("CHECK_E_FTP", "notify", "E_FTP.DBF unreadable");
  };
  advance(Millis{30'000});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("E_FTP.DBF unreadable"), std::string::npos);
  // Both counters are back at 0 after the exception, so later cycles are not blocked.
  EXPECT_EQ(center->in_sending, 0);
  EXPECT_EQ(center->inWndProc, 0);
  during_step = nullptr;
  steps.clear();
  advance(Millis{30'000});
  // The next cycle runs through to dispatch.
  EXPECT_EQ(steps.back(), "dispatch");
}

TEST_F(MailServerTest, ATraceFileGetsTheDispatchLabelsInOrder) {
  MAILSERVER& c = open_center();
  // Set after the first cycle, which ran when the Center opened, so only the timer cycle's labels
  // land here.
  c.fnTrace = std::make_unique<TraceFile>(site.path() / "TRACE.TXT", std::ios::binary);
  queue("Con traza");
  advance(Millis{30'000});
  // Resetting closes the trace file before it is read.
  c.fnTrace.reset();
  std::ifstream in(site.path() / "TRACE.TXT", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // One label per line, each ending in CRLF.
  EXPECT_EQ(text.str(), "8\r\n9\r\n9-1\r\n9-2\r\n10\r\n11\r\n");
}

TEST_F(MailServerTest, ASiteWhoseSettingsRowIsGoneStillOpensAndCyclesEveryMinute) {
  defmail->GoTop();
  {
    data::RecordLock lock{*defmail};
    // With the settings row gone there is no MAX_WAIT2, and the period is 60 s, as with 0.
    defmail->Delete();
    lock.commit();
  }
  MAILSERVER& c = open_center();
  EXPECT_TRUE(ws.ISWINDOW(c.hWnd()));
  steps.clear();
  advance(Millis{60'000});
  EXPECT_EQ(steps, (Steps{"RESPONDER", "FOLLOWUP", "CHECK_E_FTP", "dispatch"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(MailServerTest, SalirStopsTheTimersAndClosesTheWindowAndTables) {
  MAILSERVER& c = open_center();
  ui::platform::PersonInput person(ws);
  const Handle window = c.hWnd();
  // Control 2 on the Center's window; the test expects it to close the window.
  person.click(c.item(2));
  pump();
  EXPECT_FALSE(ws.ISWINDOW(window));
  steps.clear();
  // 120 s covers four 30 s cycle periods and two heartbeats; nothing runs.
  advance(Millis{120'000});
  EXPECT_TRUE(steps.empty());
  // Already destroyed; cleared so the destructor skips it.
  center = nullptr;
}

}  // namespace
}  // namespace notify

namespace notify {
namespace {

// The same site with its tables moved onto the database server, opened through the server driver.
class MailServerOnDatabaseServer : public MailServerTest {
 protected:
  MailServerOnDatabaseServer() {
    // Drops the DEFMAIL handle before the tables move, so nothing stays open on the local files.
    defmail.reset();
    const std::string conninfo =
        test_support::PgServer::in(QV_PG_SERVER_DIR, QV_PG_SERVER_SCRIPT).conninfo_for("qv_center");
    auto server = data::ServerSession::connect(conninfo);
    if (!server) std::abort();
    // Copies the site's BASES folder onto the server, using the session's page cache.
    auto moved = data::copy_folder_to_server(**server, site.path() / "BASES", session.page_cache());
    // The test goes on after a failed copy; the checks that follow then fail too.
    if (!moved) ADD_FAILURE() << moved.error().text;
    // The local files go, so that nothing can be read from them by mistake.
    std::filesystem::remove_all(site.path() / "BASES");
    // The emptied BASES folder is recreated.
    std::filesystem::create_directories(site.path() / "BASES");
    session.set_server(std::move(*server));
    // The driver name is changed both in the session's settings and in the process-wide settings.
    session.settings.DEF_RDD = "ADSCDX";
    startup::settings().DEF_RDD = "ADSCDX";
    // Reopened through the server session, so set_defmail edits the server's row.
    defmail = data::USE(session, {}, "DEFMAIL", "DEFMAIL");
  }
};

TEST_F(MailServerOnDatabaseServer, TheFirstCycleSendsTheReadyRowsAndMarksThemOnTheServer) {
  set_defmail("NOTIFICA2", Value(1));
  queue("Primera");
  queue("Segunda");
  queue("En preparación", 0);
  MAILSERVER& c = open_center();
  EXPECT_EQ(sent_flags(), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(c.nSent, 2);
  EXPECT_EQ(transport_test::raw_messages(recipient.substr(0, recipient.find('@'))).size(), 2u);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The marks are on the server, where every workstation sees them.
  auto msgs = data::USE(session, {}, "E_MSGS");
  // The table path is the bare table name on the server, not a file in BASES.
  EXPECT_EQ(msgs->table().path().string(), "E_MSGS");
  msgs->GoTo(1);
  // Record 1 was sent in the first cycle; its F_ENVIO holds the manual clock's date.
  EXPECT_EQ(msgs->get("F_ENVIO").date(), today->today());
}

}  // namespace
}  // namespace notify
