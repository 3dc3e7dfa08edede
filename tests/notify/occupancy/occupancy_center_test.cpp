// The occupancy kind inside the Notification Center, end to end: real tables, the site's clock at
// Monday 07:00:30, one cycle of the Center on the headless window system, the mail sent through the
// sandbox's SMTP server and read back from its IMAP mailboxes, the spreadsheet attachment opened
// with an independent reader (openpyxl).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_site.h"
#include "data/record_change.h"
#include "data/record_lock.h"
#include "notify/mailserver.h"
#include "occupancy_site.h"
#include "reports/xlsx_reader.h"  // tests/reports/
#include "startup/settings.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/
#include "ui/dialog_host.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/resource_script.h"

namespace notify {
namespace {

using data::Value;
using occupancy::testing::day;
using ui::platform::Handle;
using ui::platform::Millis;

// The sandbox mail servers named by the build's folder and script; the fixture takes the SMTP port
// and the host from them.
const test_support::MailServers& servers() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

const ui::platform::ResourceScript& center_resources() {
  // Loaded once, on first use, and shared by every test in the binary; a script that fails to load
  // aborts the process instead of letting the tests run without the Center's dialog resources.
  static const ui::platform::ResourceScript script = [] {
    auto loaded = ui::platform::ResourceScript::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" /
                                                     "mailserver.rc");
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return script;
}

std::string user_of(const std::string& address) { return address.substr(0, address.find('@')); }

class OccupancyCenterTest : public ::testing::Test {
 protected:
  OccupancyCenterTest() {
    // Settings are process-wide, so they are reset before any field is set and again in the
    // destructor, keeping one test's folder, clock and port out of the next.
    startup::reset_settings();
    startup::Settings& settings = startup::settings();
    settings.program_folder = data::ProgramFolder(site.folder.path());
    // The settings hold the same shared clock the fixture keeps, so next_cycle's set moves the
    // date and time the Center reads.
    settings.workstation_clock = clock_of_site;
    settings.XEMAIL_SMTP_PORT = Value(servers().port("SMTP_PLAIN_PORT"));
    settings.XUSER_ABREVIA = "ADM";
    const std::filesystem::path templates = std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates";
    EXPECT_TRUE(data::install_demo_templates(templates, site.folder.path()));
    // A minimal notification template holding only its four placeholders; the stream truncates any
    // file of that name.
    std::ofstream(site.folder / "HTML" / "NOTIFICA.HTM")
        << "<html><body>XTITULO1 XTEXTO1 XTITULO2 XTEXTO2</body></html>";

    // The sandbox delivers by the part before "@"; the domain has a dot, as every real address does.
    manager = transport_test::fresh_user() + "@hotel.test";
    desk = transport_test::fresh_user() + "@hotel.test";
    // Points the business's mail settings at the sandbox host; the SMTP port comes from the
    // settings above.
    site.add("DEFMAIL", {{"NEGOCIO", Value("HOTEL1")},
                         {"NEGOCIO_H", Value("HOTEL1")},
                         {"CLASE_HOT", Value("STD")},
                         {"HOST", Value(servers().host())},
                         {"USERADDR", Value("notifica@localhost")},
                         {"USERNAME", Value("Notificaciones")},
                         {"MAX_WAIT2", Value(60)},
                         {"NOTIFICA2", Value(1)}});
    site.add(
        "NEGOCIOS",
        {{"CODIGO", Value("HOTEL1")}, {"DESCRIP", Value("Hotel Demostración")}, {"LOGO", Value("LOGO.JPG")}});
    reports::testing::write_bmp(site.folder / "BMP" / "LOGO.BMP");
    site.add("CLAS_ROM",
             {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value("STD")}, {"DESCRIP", Value("Estándar")}});
    // The closing day equals today on the site's clock, the 14th, so the forecast's first line is
    // "14/12/26_LUNES".
    site.add("F_HOTEL", {{"NEGOCIO", Value("HOTEL1")}, {"CIERRE_DIA", day(2026, 12, 14)}});
    site.add("F_HOTEL4", {{"NEGOCIO", Value("HOTEL1")}, {"TIPO_TOPE", Value(0)}});
    // Two days of December sold so far, and today's class total.
    for (int d : {1, 2}) {
      // BLOQUEADO is 0 on the 1st and 1 on the 2nd, which is why the spreadsheet shows 20 rooms on
      // the 1st, 19 on the 2nd and 39 in the totals.
      site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                            {"XCLASE", Value("STD")},
                            {"FECHA", day(2026, 12, d)},
                            {"TOTAL", Value(20)},
                            {"BLOQUEADO", Value(d - 1)}});
    }
    // Today's class total: 12 of 20 reserved, the 60% that the forecast mail must show as "
    // 60.00%".
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"FECHA", day(2026, 12, 14)},
                          {"TOTAL", Value(20)},
                          {"RESERVADO", Value(12)},
                          {"LIBRE", Value(8)},
                          {"P_OCUP", Value(60)},
                          {"P_LIBRE", Value(40)}});
    // A capacity row of the class that reached its limit.
    site.add("STAT_TIP", {{"NEGOCIO", Value("HOTEL1")},
                          {"XCLASE", Value("STD")},
                          {"TIPO_ROM", Value("DBL")},
                          {"FECHA", day(2026, 12, 24)},
                          {"ALTERA_TOP", Value(1)},
                          {"LIM_TOPE", Value(10)},
                          {"P_OCUP", Value(100)},
                          {"RESERVADO", Value(10)},
                          {"DISPON", Value(10)}});
    // The only reservation room, live, leaving on the 3rd, so both December nights below count as
    // sold.
    site.add("DET_RES2", {{"NEGOCIO", Value("HOTEL1")},
                          {"COD_RES", Value("R1")},
                          {"COD_HAB", Value("101")},
                          {"CODIGO", Value("1")},
                          {"ESTADO", Value(1)},
                          {"F_FINAL", day(2026, 12, 3)}});
    // Night revenue of 100 on the 1st and 200 on the 2nd: 300 in total, and 300 over 2 rooms sold
    // is the 150 average expected in G24.
    for (int d : {1, 2}) {
      site.add("DET_RES9", {{"NEGOCIO", Value("HOTEL1")},
                            {"FECHA", day(2026, 12, d)},
                            {"CLASE", Value("STD")},
                            {"COD_RES", Value("R1")},
                            {"COD_HAB", Value("101")},
                            {"CODIGO", Value("1")},
                            {"H_ADULT_R", Value(100.0 * d)}});
    }
    // The manager is due at the 07 entry of L_HORA; after the first cycle the test expects
    // LAST_DAY 2 and LAST_TIME 25230, which is 7 × 3600 + 30, the seconds of 07:00:30.
    site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")},
                        {"DESTINO", Value(manager)},
                        {"NOMBRE", Value("Gerencia")},
                        {"L_HORA", Value("07, 13:30, 18:00:00")},
                        {"LAST_DAY", Value(6)},
                        {"LAST_TIME", Value(64000)},
                        {"INFORME1", Value(1)},
                        {"GEN_TOPE1", Value(1)}});
    // Due only at 08, so nothing scheduled reaches the desk at 07:00:30; the capacity alert still
    // does, and the row's LAST_TIME is expected as 0 afterwards.
    site.add("MAIL_T", {{"NEGOCIO", Value("HOTEL1")},
                        {"DESTINO", Value(desk)},
                        {"NOMBRE", Value("Recepción")},
                        {"L_HORA", Value("08")},
                        {"LAST_DAY", Value(2)},
                        {"GEN_TOPE1", Value(1)}});

    ws.add_resources(center_resources());
    // Runtime errors raised while handling messages are collected instead of failing at once, so
    // each test can report the first one.
    ws.set_error_handler([this](const data::RuntimeError& error, const ui::platform::Message&) {
      errors.push_back(error.detail());
    });
    ws.REGISTERCLASS("Frame");
    // The frame window's handle becomes the application handle below, and the dialog host creates
    // the Center under it.
    frame = ws.CREATEWINDOW("Frame", "MailServer Quarvelt",
                            ui::platform::WS_OVERLAPPED | ui::platform::WS_VISIBLE, 0, 0, 800, 600, 0, 0);
    host = std::make_unique<ui::DialogHost>(ws, frame, 0);
    settings.XAPPHANDLE = frame;
  }

  ~OccupancyCenterTest() override {
    // The Center's window may already be gone, hence the ISWINDOW check before destroying it.
    if (center && ws.ISWINDOW(center->hWnd())) ws.DESTROYWINDOW(center->hWnd());
    startup::reset_settings();
  }

  // The raw messages of `address`, each written to a file of its own.
  std::vector<std::filesystem::path> mailbox(const std::string& address) {
    std::vector<std::filesystem::path> files;
    int n = 0;
    for (const std::string& raw : transport_test::raw_messages(user_of(address))) {
      // Files are numbered per user from 1, for example "manager1.eml", and written in binary so
      // the raw message bytes stay as received.
      files.push_back(site.folder / (user_of(address) + std::to_string(++n) + ".eml"));
      std::ofstream(files.back(), std::ios::binary) << raw;
    }
    return files;
  }

  // Moves both clocks on by one cycle period and runs what fell due.
  void next_cycle(const std::string& time_of_site, int day_of_month) {
    clock_of_site->set(data::Date::from_ymd(2026, 12, day_of_month), time_of_site);
    // The window system's clock moves by 60 seconds; the loop then dispatches until the queue is
    // empty, so the tables are read only after every posted message has been handled.
    clock.advance(Millis{60'000});
    ui::platform::Message message;
    while (ws.PEEKMESSAGE(message, 0, 0, 0, ui::platform::PM_REMOVE)) {
      ws.TRANSLATEMESSAGE(message);
      ws.DISPATCHMESSAGE(message);
    }
  }

  // LAST_DAY and LAST_TIME of every MAIL_T row, in record order.
  std::vector<std::pair<int, int>> schedule_marks() {
    // A fresh table opened on each call, so the marks are read as they stand after the last cycle.
    auto mail_t = data::USE(site.session, {}, "MAIL_T");
    std::vector<std::pair<int, int>> marks;
    for (mail_t->GoTop(); !mail_t->Eof(); mail_t->Skip()) {
      marks.emplace_back(static_cast<int>(mail_t->get("LAST_DAY").number()),
                         static_cast<int>(mail_t->get("LAST_TIME").number()));
    }
    return marks;
  }

  occupancy::testing::OccupancySite site;
  std::shared_ptr<data::ManualClock> clock_of_site =
      std::make_shared<data::ManualClock>(data::Date::from_ymd(2026, 12, 14), "07:00:30");
  // Members are built in declaration order: this clock comes before the backend and window system
  // that take it, and the site comes before the services that take its session.
  ui::platform::ManualClock clock{Millis{5'000'000}};
  ui::platform::HeadlessBackend backend{clock, [](std::string_view) {}};
  ui::platform::WindowSystem ws{clock, backend};
  Handle frame = 0;
  std::unique_ptr<ui::DialogHost> host;
  transport::MailAccount account;
  transport::MailEngineState engine;
  std::vector<std::string> status_lines;
  // Every status line the Center reports is kept, for the tests that look for the statistics and
  // error lines.
  CenterServices services{site.session, account, engine, {}, {},
                          [this](std::string_view line) { status_lines.emplace_back(line); }};
  std::string manager, desk;
  MAILSERVER* center = nullptr;
  std::vector<std::string> errors;
};

TEST_F(OccupancyCenterTest, AMondayMorningCycleMailsTheForecastTheSpreadsheetAndTheCapacityAlert) {
  // The tests read the mailboxes right after NEW without pumping any message, so the first cycle's
  // mail is already delivered when NEW returns.
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  // The streamed message is built only when the assertion fails, so front() is reached only when
  // errors holds at least one entry.
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(
      std::find(status_lines.begin(), status_lines.end(), "Status: Calculando Estadísticas de Ocupación..."),
      status_lines.end());

  // The manager: the forecast, the spreadsheet and the capacity alert.
  std::map<std::string, std::map<std::string, std::string>> by_subject;
  // Messages are keyed by subject, so two with the same subject would collapse into one; the size
  // check of 3 catches that.
  for (const std::filesystem::path& file : mailbox(manager)) {
    std::map<std::string, std::string> seen = reports::testing::read_xlsx(file, true);
    by_subject[seen["mail!subject"]] = seen;
  }
  ASSERT_EQ(by_subject.size(), 3u);
  ASSERT_TRUE(by_subject.count("Pronóstico Ocupación"));
  ASSERT_TRUE(by_subject.count("Alerta de Tope de Ocupación"));
  ASSERT_TRUE(by_subject.count("QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO"));
  // The forecast as the manager reads it: today's line and the month lines, in the forecast template.
  const std::string& html = by_subject["Pronóstico Ocupación"]["mail!html"];
  // The 31st forecast day counted from the 14th of December is the 13th of January, and the three
  // month lines run from December to February.
  for (const char* text : {"14/12/26_LUNES", "   60.00%", "13/01/27_MIERCOLES", "DICIEMBRE 2026",
                           "FEBRERO 2027", "Hotel Demostración", "Estándar", "Gerencia"}) {
    EXPECT_NE(html.find(text), std::string::npos) << text;
  }
  // No forecast placeholder may be left unreplaced in the mail.
  EXPECT_EQ(html.find("XOCUPA"), std::string::npos);
  EXPECT_NE(by_subject["Alerta de Tope de Ocupación"]["mail!html"].find("24/12/26"), std::string::npos);
  const std::map<std::string, std::string>& report =
      by_subject["QUARVELT Software ENVIO AUTOMATICO DE ARCHIVO"];
  EXPECT_EQ(report.at("mail!attachment"), "INFORME DIARIO OCUPACION E INGRESOS.XLSX");
  // The spreadsheet: one row per day from the 1st to yesterday, then the totals.
  struct Case {
    const char* place;
    const char* starts;
  };
  // Only a prefix of each cell's text is compared, so a case can name the value alone or also its
  // format, font and borders; rows 11 to 23 are the 1st to the 13th, and row 24 holds the totals.
  const Case kCases[] = {
      {"OCUPACION!A4", "'              INFORME DIARIO OCUPACION E INGRESOS'"},
      {"OCUPACION!A10", "'Fecha'\tGeneral\tTahoma\t8\tTrue\tsolid:FFCCCCFF\tthin\tthin"},
      {"OCUPACION!A11", "datetime.datetime(2026, 12, 1, 0, 0)\tdd/mm/yyyy\tTahoma\t8\tFalse\t\tNone\tNone"},
      {"OCUPACION!B11", "'MARTES'"},
      {"OCUPACION!C11", "20\t#,##0.00\tTahoma\t8\tFalse"},  // Rooms available.
      {"OCUPACION!D11", "1\t#,##0.00"},                     // Rooms sold.
      {"OCUPACION!E11", "5\t#,##0.00"},                     // Occupancy %.
      {"OCUPACION!F11", "100\t#,##0.00"},                   // Room revenue.
      {"OCUPACION!G11", "100\t#,##0.00"},                   // Average daily rate.
      {"OCUPACION!H11", "5\t#,##0.00"},                     // Revenue per available room.
      {"OCUPACION!C12", "19\t"},                            // One room blocked on the 2nd.
      {"OCUPACION!F12", "200\t"},
      {"OCUPACION!A23", "datetime.datetime(2026, 12, 13, 0, 0)"},
      {"OCUPACION!A24", "'TOTAL'\tGeneral\tTahoma\t8\tTrue\tsolid:FFCCCCFF\tthin\tthin"},
      {"OCUPACION!C24", "39\t#,##0.00\tTahoma\t8\tTrue\tsolid:FFCCCCFF"},
      {"OCUPACION!D24", "2\t"},
      {"OCUPACION!F24", "300\t"},
      {"OCUPACION!G24", "150\t"},
      {"OCUPACION!A8", "'QUARVELT Front-Office/Back-Office   Timestamp: 14/12/26 07:00:30  U:ADM on:"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.place);
    ASSERT_TRUE(report.count(c.place));
    EXPECT_EQ(report.at(c.place).substr(0, std::string(c.starts).size()), c.starts);
  }
  // Nothing follows the totals row.
  EXPECT_EQ(report.count("OCUPACION!A25"), 0u);
  EXPECT_EQ(report.at("book!media"), "1");  // The business's logo.

  // The desk: not due at 07:00:30, but it receives the capacity alert too.
  const std::vector<std::filesystem::path> to_desk = mailbox(desk);
  ASSERT_EQ(to_desk.size(), 1u);
  EXPECT_EQ(reports::testing::read_xlsx(to_desk[0], true)["mail!subject"], "Alerta de Tope de Ocupación");

  // The delivered copy was deleted from the temporary folder.
  for (const auto& entry : std::filesystem::directory_iterator(site.folder / "TEMP")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("INFORME")) << entry.path();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(OccupancyCenterTest, AForecastTemplateMissingFromTheSiteIsNamedInTheStatusAndTheMailStillGoes) {
  // The forecast template is taken away before the Center starts, so its first cycle runs without
  // it.
  std::filesystem::remove(site.folder / "HTML" / "STAT_HOT.HTM");
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(std::any_of(status_lines.begin(), status_lines.end(), [](const std::string& line) {
    return line.starts_with("Status: Error: ") && line.find("STAT_HOT.HTM") != std::string::npos;
  }));
  // The forecast, the spreadsheet and the capacity alert still reach the manager.
  EXPECT_EQ(mailbox(manager).size(), 3u);
}

TEST_F(OccupancyCenterTest, TheFirstCycleAfterMidnightOnlyResetsTheClockAndTheNextStartsTheRowsDay) {
  center = &MAILSERVER::NEW(*host, "MAILSERVER", services);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Monday 07:00:30: the manager was sent to, the desk (not due) was started.
  EXPECT_EQ(schedule_marks(), (std::vector<std::pair<int, int>>{{2, 25230}, {2, 0}}));

  // Tuesday 00:00:30: the kind only puts its clock back.
  next_cycle("00:00:30", 15);
  // Last_Time holds the seconds since midnight of the cycle, 30 at 00:00:30, while the rows keep
  // Monday's marks.
  EXPECT_EQ(center->Last_Time, 30);
  EXPECT_EQ(schedule_marks(), (std::vector<std::pair<int, int>>{{2, 25230}, {2, 0}}));

  // A minute later the rows it reaches start Tuesday.
  next_cycle("00:01:30", 15);
  // Both rows are expected to move to LAST_DAY 3 with LAST_TIME 0; on Monday the value was 2.
  EXPECT_EQ(schedule_marks(), (std::vector<std::pair<int, int>>{{3, 0}, {3, 0}}));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace notify
