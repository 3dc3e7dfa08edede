// The minimum-stock kind: which articles are listed and how the spreadsheet lays them out (read back
// with openpyxl), who gets a copy, and one cycle of the Notification Center that mails it through the
// sandbox's SMTP server, read back from the recipients' mailboxes.
#include "notify/stock/min_max.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_site.h"
#include "notify/mailserver.h"
#include "reports/xlsx_reader.h"  // tests/reports/
#include "startup/settings.h"
#include "stock_site.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"

namespace notify::stock {
namespace {

using data::Value;

// Keeps every file mail queued, in order, in files instead of sending it. Template mails are
// refused with an error. An address counts as valid only if it contains '@'.
class RecordingOutbox : public occupancy::OccupancyOutbox {
 public:
  std::vector<occupancy::FileMail> files;
  // This check is what turns away the "sin-arroba" recipient in
  // EachDueRecipientGetsItsOwnCopyAndIsMarked while the other due recipients are queued.
  bool VALID_EMAIL(std::string_view address) const override { return address.find('@') != std::string_view::npos; }
  data::Result<void> queue_template(const occupancy::TemplateMail&) override { return data::Error{-1, "no"}; }
  data::Result<void> queue_file(const occupancy::FileMail& mail) override {
    files.push_back(mail);
    return {};
  }
};

// Cells read back hold the value first, then tab-separated details such as the bold flag checked
// below. This keeps only the value, or the whole string when there is no tab.
std::string first_field(const std::string& line) { return line.substr(0, line.find('\t')); }

// Members are built in declaration order, so run is made last and can take site.session, the
// outbox and a lambda that appends to status. Each TEST_F gets a fresh site, outbox and run.
class MinMaxTest : public ::testing::Test {
 protected:
  testing::StockSite site;
  RecordingOutbox outbox;
  std::vector<std::string> status;
  // The time of day is in seconds: 7 * 3600 + 30 = 25230 is 07:00:30, the same moment the
  // spreadsheet stamp prints. Recipient rows with hour 07 are due at it.
  MinMaxRun run{site.session,
                "HOTEL1",
                data::Date::from_ymd(2026, 12, 14),
                7 * 3600 + 30,
                site.folder / "TEMP",
                site.folder / "MAIL" / "SEND",
                site.folder / "MAIL" / "MAIL_MM.DAY",
                outbox,
                [this](const std::string& text) { status.push_back(text); },
                reports::XlsStamp{site.folder.path(), data::Date::from_ymd(2026, 12, 14), "07:00:30", "ADM", "host"},
                ""};
};

// The result is either an error or an optional file, and has_value means a spreadsheet was
// written. Articles are listed only when stock plus what is pending stays strictly below the
// minimum, grouped by line and then subline.
TEST_F(MinMaxTest, ListsTheArticlesBelowTheirMinimumGroupedByLineWithWhatIsPending) {
  const auto file = CALC_MIN_MAX(run);
  ASSERT_TRUE(file) << file.error().text;
  ASSERT_TRUE(file->has_value());
  EXPECT_EQ((*file)->name, "MIN_MAX.XLSX");
  const auto cells = reports::testing::read_xlsx((*file)->folder / (*file)->name);
  const std::string s = "Máximos-Mínimos!";
  // Each case names a cell and the value it must hold, with texts quoted by a leading apostrophe.
  // Column G is maximum minus stock minus requests (J) minus ordered (K). A1 gives 50 - 4 - 0 - 5
  // = 41. A8 gives 50 - 2 - 3 - 0 = 45, since its order at stage 03 is left out and its request
  // already tied to OC9 is not in J.
  struct Case {
    const char* cell;
    const char* value;
  };
  // Sheet row = spreadsheet row + 9.
  const Case kCases[] = {
      {"A10", "'CODIGO'"}, {"P10", "'TELEFONO PROVEEDOR'"},
      {"A12", "'ALIMENTOS'"}, {"A13", "'LACTEOS'"},
      {"A14", "'A1'"}, {"B14", "'Artículo A1'"}, {"C14", "'UND'"}, {"D14", "10"}, {"E14", "50"}, {"F14", "4"},
      {"G14", "41"}, {"H14", "2.5"}, {"I14", "115"}, {"J14", "0"}, {"K14", "5"}, {"L14", "'10/12/26'"},
      {"M14", "'MOV-1'"}, {"N14", "'P1'"}, {"O14", "'Lácteos del Valle'"}, {"P14", "'2222-3333'"},
      {"A15", "'A4'"}, {"G15", "11"},
      {"A17", "'LIMPIEZA'"}, {"A18", "'DETERGENTES'"},
      {"A19", "'A5'"}, {"G19", "6"},
      {"A20", "'A8'"}, {"G20", "45"}, {"J20", "3"}, {"K20", "0"},
  };
  // Each expected cell must exist before its value is compared, so a missing cell reports its
  // place instead of throwing from at().
  for (const Case& c : kCases) {
    const std::string place = s + c.cell;
    ASSERT_TRUE(cells.count(place)) << place;
    EXPECT_EQ(first_field(cells.at(place)), c.value) << place;
  }
  // A16 is the blank row after the first line's group and A21 the row past the last article. A4
  // has no movement and no supplier, so its L, M and N cells are not written at all.
  for (const char* empty : {"A16", "A21", "L15", "M15", "N15"}) EXPECT_EQ(cells.count(s + empty), 0u) << empty;
  EXPECT_NE(cells.at(s + "A10").find("True"), std::string::npos);  // headings bold
  EXPECT_EQ(cells.at(s + "width:B"), "40.7109");
  EXPECT_EQ(cells.at(s + "width:O"), "25.7109");
  // Status messages start with the requests stage and end with an empty text. Recibida is never
  // announced because stage 03 is the inventory stage set in F_COMPC, and its orders are not
  // counted.
  EXPECT_EQ(status.front(), "Calculando Solicitudes...");
  EXPECT_NE(std::find(status.begin(), status.end(), "Calculando Ordenes de Compra: Etapa Aprobada"), status.end());
  EXPECT_EQ(std::find(status.begin(), status.end(), "Calculando Ordenes de Compra: Etapa Recibida"), status.end());
  EXPECT_EQ(status.back(), "");
}

// Four recipient rows of HOTEL1: two are due at hour 07, one of them through the list "06, 07";
// one is due but has no '@'; and one is due only at 18. Only the two valid due rows are queued, in
// row order, each with an attachment of its own.
TEST_F(MinMaxTest, EachDueRecipientGetsItsOwnCopyAndIsMarked) {
  site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("compras@hotel.test")},
                       {"NOMBRE", Value("Compras")}, {"L_HORA", Value("07")}, {"LAST_DAY", Value(2)}});
  site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("gerencia@hotel.test")},
                       {"NOMBRE", Value("Gerencia")}, {"L_HORA", Value("06, 07")}, {"LAST_DAY", Value(2)}});
  const auto bad = site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("sin-arroba")},
                                        {"L_HORA", Value("07")}, {"LAST_DAY", Value(2)}});
  site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value("tarde@hotel.test")},
                       {"L_HORA", Value("18")}, {"LAST_DAY", Value(2)}});
  const MinMaxOutcome outcome = DO_MIN_MAX(run);
  EXPECT_TRUE(outcome.computed);
  ASSERT_EQ(outbox.files.size(), 2u);
  EXPECT_EQ(outbox.files[0].to, "compras@hotel.test");
  EXPECT_EQ(outbox.files[1].to, "gerencia@hotel.test");
  EXPECT_NE(outbox.files[0].attachment, outbox.files[1].attachment);
  for (const auto& mail : outbox.files) {
    EXPECT_EQ(mail.subject, "Máximos / Mínimos Pendientes");
    EXPECT_EQ(mail.texto1, "REPORTE MAXIMOS / MINIMOS PENDIENTES");
    EXPECT_EQ(mail.titulo1, "Reporte:");
    EXPECT_EQ(mail.delete_after, 1);
    EXPECT_TRUE(std::filesystem::exists(site.folder / "MAIL" / "SEND" / mail.attachment)) << mail.attachment;
  }
  // Copies are left in MAIL/SEND for sending, while the working file in TEMP is gone after the
  // run.
  EXPECT_FALSE(std::filesystem::exists(site.folder / "TEMP" / "MIN_MAX.XLSX"));
  // A served row records the run's time of day, 25230 seconds. The row refused for its address
  // keeps LAST_TIME at 0.
  EXPECT_EQ(site.read("MAIL_MM", 1, "LAST_TIME").number(), 7 * 3600 + 30);
  EXPECT_EQ(site.read("MAIL_MM", bad, "LAST_TIME").number(), 0);  // stays due
  // Run again in the same minute: only the row with the bad address is still due, and it gets nothing.
  outbox.files.clear();
  DO_MIN_MAX(run);
  EXPECT_TRUE(outbox.files.empty());
}

// HOTEL2 has no articles in the site, so nothing qualifies. The due recipient is still queued a
// mail, with an empty attachment name.
TEST_F(MinMaxTest, WhenNoArticleQualifiesTheMailGoesWithoutAttachment) {
  site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL2")}, {"DESTINO", Value("compras@hotel.test")},
                       {"L_HORA", Value("07")}, {"LAST_DAY", Value(2)}});
  run.negocio = "HOTEL2";
  DO_MIN_MAX(run);
  ASSERT_EQ(outbox.files.size(), 1u);
  EXPECT_TRUE(outbox.files[0].attachment.empty());
}

// The Center, end to end.
const test_support::MailServers& servers() {
  // These are the mail servers found through the directory and script named by build macros.
  // SMTP_PLAIN_PORT gives the port written into the center's settings.
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

// Loads the center's dialog resource script once for all tests. A failed load aborts the process,
// since a static initializer has no test to fail.
const ui::platform::ResourceScript& center_resources() {
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

// A mailbox is named by the part of the address before '@'. An address without '@' is used whole.
std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

// Runs a real Notification Center against the site. The constructor resets global settings and
// points them at the site folder, the manual workstation clock and the mail server's SMTP port. It
// then installs templates, adds one DEFMAIL row and two recipients for HOTEL1, and builds a
// headless window system whose frame hosts dialogs.
class MinMaxCenterTest : public ::testing::Test {
 protected:
  MinMaxCenterTest() {
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.folder.path());
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    settings.XUSER_ABREVIA = "ADM";
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));
    // Fresh mailbox users are made per test, so messages left by other tests are not counted
    // below.
    buyer = transport_test::fresh_user() + "@hotel.test";
    boss = transport_test::fresh_user() + "@hotel.test";
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"HOST", Value(servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"MAX_WAIT2", Value(60)},
                         {"NOTIFICA4", Value(1)}});
    // Both recipients are due in the test below, the buyer through hour "07" and the boss through
    // "06:59", even though the buyer's row already holds a LAST_TIME.
    site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value(buyer)}, {"NOMBRE", Value("Compras")},
                         {"L_HORA", Value("07")}, {"LAST_DAY", Value(6)}, {"LAST_TIME", Value(64000)}});
    site.add("MAIL_MM", {{"NEGOCIO", Value("HOTEL1")}, {"DESTINO", Value(boss)}, {"NOMBRE", Value("Gerencia")},
                         {"L_HORA", Value("06:59")}, {"LAST_DAY", Value(2)}});
    ws.add_resources(center_resources());
    // Runtime errors raised while handling window messages are collected instead of stopping the
    // test, and the test expects none.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt", ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE,
                            0, 0, 800, 600, 0, 0);
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    settings.XAPPHANDLE = frame;
  }
  // The center window may already be gone, so it is destroyed only while still a window. Settings
  // are global, so they are reset again for the next test.
  ~MinMaxCenterTest() override {
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  testing::StockSite site;
  // This clock is handed to settings.workstation_clock, so the center sees the run day at
  // 07:00:30.
  std::shared_ptr<data::ManualClock> clock_of_site =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 14), "07:00:30");
  ui::platform::ManualClock clock{ui::platform::Millis{5'000'000}};
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  ui::platform::Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  // services is built after site, account, engine and status_lines, whose references it takes. Its
  // lambda gathers every status line the center shows.
  CenterServices services{site.session, account, engine, {}, {},
                          [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string buyer, boss;
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

// Creating the center is enough to run a cycle. The min/max status appears and both mailboxes hold
// a message right after NEW, with no clock advanced.
TEST_F(MinMaxCenterTest, AMondayMorningCycleMailsEachRecipientTheSpreadsheet) {
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(std::find(status_lines.begin(), status_lines.end(), "Status: Calculando Mínimos / Máximos..."),
            status_lines.end());
  for (const std::string& address : {buyer, boss}) {
    SCOPED_TRACE(address);
    const std::vector<std::string> raw = transport_test::raw_messages(user_of(address));
    ASSERT_EQ(raw.size(), 1u);
    const std::filesystem::path eml = site.folder / (user_of(address) + ".eml");
    // The raw message is saved as a file so read_xlsx, called with true to read a mail, can return
    // its subject, html body, attachment name and the attached sheet's cells.
    std::ofstream(eml, std::ios::binary) << raw[0];
    auto seen = reports::testing::read_xlsx(eml, true);
    EXPECT_EQ(seen["mail!subject"], "Máximos / Mínimos Pendientes");
    EXPECT_TRUE(seen["mail!attachment"].starts_with("T")) << seen["mail!attachment"];
    EXPECT_EQ(first_field(seen["Máximos-Mínimos!A14"]), "'A1'");
    EXPECT_EQ(first_field(seen["Máximos-Mínimos!G14"]), "41");
    EXPECT_NE(seen["mail!html"].find("REPORTE MAXIMOS / MINIMOS PENDIENTES"), std::string::npos);
  }
  // Delivered copies are gone from the outgoing folder, and the working copy from TEMP.
  for (const auto& entry : std::filesystem::directory_iterator(site.folder / "MAIL" / "SEND"))
    EXPECT_NE(entry.path().extension(), ".XLSX") << entry.path();
  EXPECT_FALSE(std::filesystem::exists(site.folder / "TEMP" / "MIN_MAX.XLSX"));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace notify::stock
