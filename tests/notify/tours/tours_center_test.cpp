// The tours report mail inside the Notification Center, end to end: real tables, one cycle on the
// headless window system, the mails read back from the sandbox's mailboxes with their spreadsheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_site.h"
#include "notify/mailserver.h"
#include "reports/xlsx_reader.h"  // tests/reports/
#include "startup/settings.h"
#include "support/mail_servers.h"
#include "menus_site.h"
#include "tours_site.h"
#include "base/text.h"
#include "data/use_table.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"
#if QV_HAVE_QT
#include "ui/platform/qt/qt_print_support.h"
#endif

namespace notify::tours {
namespace {

using data::Value;

// Runs the Notification Center end to end over real demo tables and a headless window system, then
// checks what one cycle leaves behind in the mailboxes, tables and folders. The fixture points the
// process-wide startup settings at the site folder, a manual site clock and the test SMTP port. It
// seeds the mail definition and three recipient rows, and builds a frame window with a DialogHost;
// MAILSERVER::NEW, called by the test, creates the Center through that host. Runtime errors from
// the window system are collected in a vector so each test can require it to be empty. Settings
// are reset before and after each test because they are global.
std::string first_field(const std::string& line) { return line.substr(0, line.find('\t')); }

// The Center, end to end.
const test_support::MailServers& servers() {
  // Looks up the test mail servers from the folder and script the build configures; the fixture
  // takes their host and the SMTP_PLAIN_PORT port from here.
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

// Loads mailserver.rc once, on first call, and keeps it for every later test; a load failure
// aborts the whole run rather than letting tests go on without the dialog resources.
const ui::platform::ResourceScript& center_resources() {
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

// Mailbox user of an address: the text before '@', or the whole string when there is no '@' (find
// gives npos and substr then takes everything).
std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

class ToursCenterTest : public ::testing::Test {
 protected:
  ToursCenterTest() {
    // Settings are process-wide, so starting from defaults keeps values left by an earlier test
    // out of this one.
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    // site is the first member, so its folder already exists when the constructor body runs.
    settings.program_folder = data::ProgramFolder(site.folder.path());
    // The site clock reads 07:00:30 on 1 December 2026; the LAST_TIME check in the test expects
    // that time as seconds since midnight, 7 × 3600 + 30 = 25230.
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    settings.XUSER_ABREVIA = "ADM";
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    // EXPECT rather than ASSERT because a fatal assertion cannot return out of a constructor.
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));
    // Fresh user names give each run its own mailboxes, so the one-message count in the test sees
    // only this run's mail.
    buyer = transport_test::fresh_user() + "@hotel.test";
    boss = transport_test::fresh_user() + "@hotel.test";
    // The HOTEL1 mail definition with NOTIFICA6 set points at the test mail host; the sender
    // address and name appear as given.
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"HOST", Value(servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"MAX_WAIT2", Value(60)},
                         {"NOTIFICA6", Value(1)}});
    // Three HOTEL1 recipients, numbered 1 to 3 in insertion order: the buyer, the boss, and one
    // whose address has no '@'; the test expects the first two to receive a report and the third
    // to stay due.
    site.add("MAIL_R", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value(buyer)}, {"K_HORA", Value("07")},
                        {"LAST_DAY", Value(2)}, {"LAST_TIME", Value(64000)}});
    site.add("MAIL_R", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value(boss)}, {"K_HORA", Value("06:59")},
                        {"LAST_DAY", Value(3)}});
    site.add("MAIL_R", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("sin-arroba")}, {"K_HORA", Value("07")},
                        {"LAST_DAY", Value(3)}});
    ws.add_resources(center_resources());
    // Errors raised while messages are handled are recorded instead of propagated, so a test can
    // print the first one.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    // The visible 800 × 600 frame is the parent of the Center's dialog and becomes the application
    // handle below.
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt", ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE,
                            0, 0, 800, 600, 0, 0);
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    settings.XAPPHANDLE = frame;
  }
  // Destroys the Center's window only if a test created it and the window still exists, then
  // restores default settings for the next test.
  ~ToursCenterTest() override {
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  testing::ToursSite site;
  // Shared with the settings above, so the Center sees this time as the workstation clock.
  std::shared_ptr<data::ManualClock> clock_of_site =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 1), "07:00:30");
  // Window-system clock, separate from the site clock, starting at 5,000,000 ms; these tests never
  // advance it.
  ui::platform::ManualClock clock{ui::platform::Millis{5'000'000}};
  // The headless backend's text sink discards everything it receives.
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  ui::platform::Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  // Hands the Center the site session, the default mail account and engine state, and a status
  // sink that appends each line to status_lines so the test can look for the statistics line.
  CenterServices services{site.session, account, engine, {}, {},
                          [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string buyer, boss;
  // Set by the test once the Center exists; stays null otherwise, which the destructor checks.
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

TEST_F(ToursCenterTest, ATuesdayMorningCycleMailsEachRecipientItsOwnReport) {
  // The cycle runs while NEW builds the Center, so everything below inspects what it left behind.
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  // errors.front() is only evaluated when the assertion fails, so it never reads an empty vector.
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(std::find(status_lines.begin(), status_lines.end(), "Status: Calculando Estadísticas de Ocupación..."),
            status_lines.end());
  std::vector<std::string> attachments;
  for (const std::string& address : {buyer, boss}) {
    SCOPED_TRACE(address);
    // Exactly one message per mailbox: each valid recipient gets its own report and not the
    // other's.
    const std::vector<std::string> raw = transport_test::raw_messages(user_of(address));
    ASSERT_EQ(raw.size(), 1u);
    const std::filesystem::path eml = site.folder / (user_of(address) + ".eml");
    // The raw message is written as a .eml so read_xlsx, told by true to read a mail, can return
    // its subject, attachment name and HTML body under mail! keys along with the attached
    // spreadsheet's cells.
    std::ofstream(eml, std::ios::binary) << raw[0];
    auto seen = reports::testing::read_xlsx(eml, true);
    EXPECT_EQ(seen["mail!subject"], "QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO");
    attachments.push_back(seen["mail!attachment"]);
    EXPECT_TRUE(seen["mail!attachment"].starts_with("INFORME DIARIO TOURS E INGRESOS (")) << seen["mail!attachment"];
    EXPECT_NE(seen["mail!html"].find("Informe Ingresos Tours"), std::string::npos);
    const std::string s = "INFORME DIARIO DE TOURS-INGRESO!";
    // The same figures the report test checks: F16 is 5 November's class-1 revenue, 127, and AP42
    // the month's total income, 310.
    EXPECT_EQ(first_field(seen[s + "F16"]), "127");
    EXPECT_EQ(first_field(seen[s + "AP42"]), "310");
  }
  // The row with the bad address is still due; the delivered reports are gone from TEMP.
  EXPECT_EQ(site.read("MAIL_R", 3, "LAST_TIME").number(), 0);
  // Row 2 is the boss's row; its LAST_TIME now holds the cycle's time, 07:00:30 → 25230 seconds.
  EXPECT_EQ(site.read("MAIL_R", 2, "LAST_TIME").number(), 7 * 3600 + 30);
  // A delivered report's file must not remain in TEMP under its INFORME name.
  for (const auto& entry : std::filesystem::directory_iterator(site.folder / "TEMP"))
    EXPECT_FALSE(entry.path().filename().string().starts_with("INFORME")) << entry.path();
  EXPECT_TRUE(errors.empty());
}

// The meals kind inside the Center: one cycle posts the due lunch of the checked-in group and keeps its
// kitchen order (its printer is not installed) as a PDF.
TEST(ToursMealsCenter, OneCyclePostsTheDueMealsAndKeepsTheKitchenOrder) {
  // A menus site: the same demo catalogue, seeded for the meals kind instead of tours.
  testing::MenusSite site;
  startup::reset_settings();
  startup::Settings& settings = startup::settings();
  settings.program_folder = data::ProgramFolder(site.folder.path());
  // 11:45 on 14 December, before the participant's 12:10 serving time set below.
  settings.workstation_clock = std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 14), "11:45:00");
  settings.XUSER_ABREVIA = "ADM";
  ASSERT_TRUE(data::install_demo_templates(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates",
                                           site.folder.path()));
  // NOTIFICA7 turns on the meals kind for HOTEL1; no SMTP port is set in this test.
  site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")}, {"NEGOCIO_H", Value("HOTEL1")}, {"HOST", Value("127.0.0.1")},
                       {"MAX_WAIT2", Value(60)}, {"NOTIFICA7", Value(1)}});
  // Returns the participant's row number, which the COMANDA1 check reads back.
  const auto row = site.participant("TOUR1", "CTA1", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("12:10")}});
#if QV_HAVE_QT
  // Only Qt builds install print support; the PDF check further down carries the same guard.
  ui::platform::install_qt_print_support();
#endif
  ui::platform::ManualClock clock{ui::platform::Millis{5'000'000}};
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  ws.add_resources(center_resources());
  std::vector<std::string> errors;
  ws.set_error_handler([&errors](const data::RuntimeError& error, const ui::platform::Message&) {
    errors.push_back(error.detail());
  });
  ws.REGISTERCLASS("Frame");
  const ui::platform::Handle frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt",
                                                     ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE, 0, 0,
                                                     800, 600, 0, 0);
  ui::DialogHost host(ws, frame, 0);
  settings.XAPPHANDLE = frame;
  transport::MailAccount account;
  transport::MailEngineState engine;
  CenterServices services{site.session, account, engine, {}, {}, [](std::string_view) {}};
  // As in the fixture test, building the Center runs the cycle.
  MAILSERVER& center = MAILSERVER::NEW(host, "MAILSERVER", services);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // COMANDA1 set to 1 on the participant's row records that its kitchen order was produced.
  EXPECT_EQ(site.read("DET_RDC2", row, "COMANDA1").number(), 1);
  auto det_cta = data::USE(site.session, {}, "DET_CTA");
  // The first DET_CTA row must be the posted meal: the dish POLLO under order C-000042 at amount
  // 0, by user ADM.
  det_cta->GoTop();
  ASSERT_FALSE(det_cta->Eof());
  EXPECT_EQ(data::ALLTRIM(det_cta->get("COD_PLATO").text()), "POLLO");
  EXPECT_EQ(data::ALLTRIM(det_cta->get("COMANDA").text()), "C-000042");
  EXPECT_EQ(det_cta->get("MONTO").number(), 0);
  EXPECT_EQ(data::ALLTRIM(det_cta->get("USUARIO").text()), "ADM");
  // Releases the table opened above before the settings are reset.
  data::KILLTABLA(det_cta.get());
#if QV_HAVE_QT
  EXPECT_TRUE(std::filesystem::exists(site.folder / "COMANDA_K1" / "COMANDA C-000042.PDF"));
#endif
  // The Center is destroyed here only if its window still exists, since the test owns no fixture
  // to do it.
  if (ws.ISWINDOW(center.hWnd())) ws.DESTROYWINDOW(center.hWnd());
  startup::reset_settings();
}

}  // namespace
}  // namespace notify::tours
