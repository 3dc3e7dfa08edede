// Tour meals posted to restaurant accounts: when a meal fires, what its account line holds, dishes of
// one kitchen order, the numbering series, the kitchen order kept as a PDF (read with pdftotext) when
// its printer is not installed, and two programs posting the same group at once.
#include "notify/tours/menus.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "data/use_table.h"
#include "data/wtable_retry.h"
#include "menus_site.h"
#if QV_HAVE_QT
#include "ui/platform/qt/qt_print_support.h"
#endif

namespace notify::tours {
namespace {

using data::Value;

// Holds one DET_CTA row, trimmed, with CAMPO_MENU as the meal slot it came from.
struct Line {
  std::string account, article, id, order, comment, recipe;
  int slot;
};

// Reads every account line in table order and closes the handle with KILLTABLA before returning.
std::vector<Line> account_lines(data::TableSession& session) {
  std::vector<Line> lines;
  auto det = data::USE(session, {}, "DET_CTA");
  for (det->GoTop(); !det->Eof(); det->Skip())
    lines.push_back({data::ALLTRIM(det->get("NUM_CUENTA").text()), data::ALLTRIM(det->get("COD_PLATO").text()),
                     det->get("ID").text(), data::ALLTRIM(det->get("COMANDA").text()),
                     data::ALLTRIM(det->get("COMENTA").text()), data::ALLTRIM(det->get("RECETAS").text()),
                     static_cast<int>(det->get("CAMPO_MENU").number())});
  data::KILLTABLA(det.get());
  return lines;
}

// Runs a shell command and returns what it wrote to standard output. If popen fails the result is
// empty, and the PDF checks then report the text as not found.
std::string run_text(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pipe) ::pclose(pipe);
  return out;
}

class MenusTest : public ::testing::Test {
 protected:
  testing::MenusSite site;
  std::vector<std::string> status;
  // Builds a run for a time of day given as HH:MM:SS. Seconds are ignored, so "11:45:00" becomes
  // 11 * 3600 + 45 * 60 = 42300.
  MenuRun run_at(const std::string& time) {
    reports::PrintEnvironment env;
    env.program_folder = site.folder.path();
    env.temp_folder = site.folder / "TEMP";
    env.print_font = "Liberation Serif";
    env.stamp = reports::XlsStamp{site.folder.path(), data::Date::from_ymd(2026, 12, 14), time, "ADM", "host"};
    const int h = std::stoi(time.substr(0, 2)), m = std::stoi(time.substr(3, 2));
    return MenuRun{site.session, "HOTEL1", data::Date::from_ymd(2026, 12, 14), h * 3600 + m * 60, time, "ADM",
                   "cocina", "host", [this](const std::string& t) { status.push_back(t); }, env};
  }
};

// Each case uses a fresh site so that one posting cannot hide another. Preparation starts at
// serving time minus TIEMP_PREP: 12:10 - 30 minutes = 11:40, so 11:39 waits and 11:40 fires. 00:30
// - 60 minutes wraps to 23:30, and 00:10 is past it.
TEST_F(MenusTest, AMealFiresWhenItsPreparationMustBeginIncludingPastMidnight) {
  struct Case {
    const char* serving;
    const char* menu;
    const char* now;
    bool fires;
  };
  const Case kCases[] = {
      {"12:10", "M1", "11:39:00", false}, {"12:10", "M1", "11:40:00", true},  // 30 minutes
      {"12:00", "M2", "10:59:00", false}, {"12:00", "M2", "11:00:00", true},  // 60 minutes
      {"00:30", "M3", "00:10:00", true},  // began at 23:30 the day before
  };
  for (const Case& c : kCases) {
    testing::MenusSite fresh;
    fresh.add("F_VENTAS", {{"NEGOCIO", Value("HOTEL2")}});
    const auto row = fresh.participant("TOUR1", "CTA1", {{"COD_MENU", Value(c.menu)}, {"H1_SERVIR", Value(c.serving)}});
    MenuRun run = run_at(c.now);
    // MenuRun keeps the session it was made with, so a second run is built on the fresh site's
    // session, with its print folder moved there too.
    MenuRun here{fresh.session, run.negocio, run.today, run.now, run.time_text, run.user, run.login, run.computer,
                 run.status, run.print};
    here.print.program_folder = fresh.folder.path();
    ui::platform::set_print_support(nullptr);
    const MenuOutcome outcome = LOAD_MENUS_TOURS(here);
    EXPECT_EQ(outcome.posted, c.fires ? 1 : 0) << c.serving << " at " << c.now;
    // COMANDA1 set to 1 marks the first meal slot as posted.
    EXPECT_EQ(fresh.read("DET_RDC2", row, "COMANDA1").number(), c.fires ? 1 : 0) << c.serving << " at " << c.now;
  }
}

// At 11:45 three meals fire: guest a's M1 at 12:10 (from 11:40) and M2 at 12:30 (from 11:30), and
// guest b's M1. TOUR2 is not checked in and NOCTA has no account, so neither is posted.
TEST_F(MenusTest, EqualDishesShareALineNumberAndTheOrderIsKeptAsPdfWhenItsPrinterIsMissing) {
#if QV_HAVE_QT
  ui::platform::install_qt_print_support();
#endif
  const auto a = site.participant("TOUR1", "CTA1", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("12:10")},
                                                    {"COMENTA1", Value("sin sal")},
                                                    {"COD_MENU2", Value("M2")}, {"H2_SERVIR", Value("12:30")}});
  const auto b = site.participant("TOUR1", "CTA2", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("12:10")},
                                                    {"COMENTA1", Value("sin sal")}});
  site.participant("TOUR2", "CTA2", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("08:00")}});
  const auto lost = site.participant("TOUR1", "NOCTA", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("08:00")}});
  MenuRun run = run_at("11:45:00");
  const MenuOutcome outcome = LOAD_MENUS_TOURS(run);
  EXPECT_EQ(outcome.posted, 3);
  const std::vector<Line> lines = account_lines(site.session);
  ASSERT_EQ(lines.size(), 3u);
  // The two "Pollo asado, sin sal" share one line number; the flan has its own.
  EXPECT_EQ(lines[0].id, "000000000000000001");
  EXPECT_EQ(lines[1].id, "000000000000000002");
  EXPECT_EQ(lines[2].id, "000000000000000001");
  EXPECT_EQ(lines[0].article, "POLLO");
  EXPECT_EQ(lines[0].comment, "sin sal");
  // The recipe text holds the padded article code and the quantity with eight decimals, in
  // brackets.
  EXPECT_EQ(lines[0].recipe, "[ARROZ          ,0.25000000]");
  EXPECT_EQ(lines[1].slot, 2);
  // All three lines went into one kitchen order, taking number 42 after the 41 stored in SERIALES.
  for (const Line& line : lines) EXPECT_EQ(line.order, "C-000042");
  EXPECT_EQ(site.read("SERIALES", 1, "NUMERO").number(), 42);
  EXPECT_EQ(site.read("DET_RDC2", a, "COMANDA1").number(), 1);
  EXPECT_EQ(site.read("DET_RDC2", a, "COMANDA2").number(), 1);
  EXPECT_EQ(site.read("DET_RDC2", b, "COMANDA1").number(), 1);
  EXPECT_EQ(site.read("DET_RDC2", lost, "COMANDA1").number(), 0);  // no account: stays pending

  // Printers K1 (the article's) and K2 (the subline's) are not installed: one PDF each.
#if QV_HAVE_QT
  ASSERT_EQ(outcome.pdf_orders.size(), 2u);
  const std::filesystem::path k1 = site.folder / "COMANDA_K1" / "COMANDA C-000042.PDF";
  ASSERT_TRUE(std::filesystem::exists(k1));
  // -layout keeps the columns in line, so the dish count 2 and the dish name are found in the
  // text. The path is single-quoted for the shell.
  const std::string text = run_text("pdftotext -layout '" + k1.string() + "' -");
  for (const char* expected : {"COMANDA: C-000042", "Area: REST", "PLATO FUERTE", "2", "Pollo asado", "sin sal",
                               "Servir: 12:10"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("Flan"), std::string::npos);
  EXPECT_NE(run_text("pdftotext '" + (site.folder / "COMANDA_K2" / "COMANDA C-000042.PDF").string() + "' -").find("Flan de coco"),
            std::string::npos);
#endif

  // A second cycle posts nothing more.
  EXPECT_EQ(LOAD_MENUS_TOURS(run).posted, 0);
  // The COMANDA flags set by the first cycle keep the second from posting again.
  EXPECT_EQ(account_lines(site.session).size(), 3u);
}

TEST_F(MenusTest, WithoutKitchenOrdersTheMealsArePostedAndNothingIsPrinted) {
  {
    // Setting NO_COMANDA to 1 turns kitchen orders off: the meal is still posted but nothing is
    // printed or saved as PDF.
    auto f = data::USE(site.session, {}, "F_VENTAS");
    f->GoTop();
    data::RecordLock lock{*f};
    f->put("NO_COMANDA", Value(1));
    lock.commit();
  }
  site.participant("TOUR1", "CTA1", {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("12:10")}});
  MenuRun run = run_at("12:00:00");
  const MenuOutcome outcome = LOAD_MENUS_TOURS(run);
  EXPECT_EQ(outcome.posted, 1);
  EXPECT_TRUE(outcome.pdf_orders.empty());
  EXPECT_TRUE(outcome.printed.empty());
}

// Each call advances the series and stores the new text in CURRENT_N. Results are padded with
// spaces to 15 characters, and an unknown series yields NO_SERIAL! instead.
TEST_F(MenusTest, NumberingSeriesPadsAndReportsAMissingSeries) {
  EXPECT_EQ(GET_NXSERIAL(site.session, "HOTEL1", "COMANDAS"), "C-000042       ");
  EXPECT_EQ(GET_NXSERIAL(site.session, "HOTEL1", "COMANDAS"), "C-000043       ");
  EXPECT_EQ(data::ALLTRIM(site.read("SERIALES", 1, "CURRENT_N").text()), "C-000043");
  EXPECT_EQ(GET_NXSERIAL(site.session, "HOTEL1", "OTRA"), "NO_SERIAL!     ");
}

// Two forked processes post 200 meals on the same tables at once, each through its own
// TableSession.
TEST_F(MenusTest, TwoProgramsPostingAtOnceGiveEachMealOneLineAndEachDishItsOwnNumber) {
  {
    auto f = data::USE(site.session, {}, "F_VENTAS");
    f->GoTop();
    data::RecordLock lock{*f};
    f->put("NO_COMANDA", Value(1));
    lock.commit();
  }
  // 40 checked-in groups of 5 participants, each with a dish of its own per group.
  for (int g = 0; g < 40; ++g) {
    const std::string tour = "G" + std::to_string(g);
    site.add("ENC_RDC", {{"NEGOCIO", Value("HOTEL1")}, {"CODIGO", Value(tour)}, {"STATUS", Value(1)}});
    // Each group's comment is unique, so the same menu in different groups is a different dish. p
    // % 2 alternates the two accounts.
    for (int p = 0; p < 5; ++p)
      site.participant(tour.c_str(), p % 2 ? "CTA1" : "CTA2",
                       {{"COD_MENU", Value("M1")}, {"H1_SERVIR", Value("12:10")},
                        {"COMENTA1", Value("grupo " + std::to_string(g))}});
  }
  const std::filesystem::path root = site.folder.path();
  std::vector<pid_t> children;
  for (int child = 0; child < 2; ++child) {
    // The child opens its own session on the shared folder and leaves with _exit, so the parent's
    // test state and exit handlers never run in it. Exit code 0 means nothing stayed pending.
    const pid_t pid = ::fork();
    if (pid == 0) {
      data::SteadyRetryClock clock;
      data::testing::RecordingMessageBoxSink sink;
      data::TableSession session{data::TableSettings{root, "", 0, "", "MLS", "DBFCDX"}, sink, clock};
      ui::platform::set_print_support(nullptr);
      MenuRun run{session, "HOTEL1", data::Date::from_ymd(2026, 12, 14), 12 * 3600, "12:00:00", "ADM",
                  "p" + std::to_string(child), "host", {}, reports::PrintEnvironment{}};
      const MenuOutcome outcome = LOAD_MENUS_TOURS(run);
      ::_exit(outcome.left_pending == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // Both children must finish normally, each with status 0.
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  }
  const std::vector<Line> lines = account_lines(site.session);
  ASSERT_EQ(lines.size(), 200u);  // every meal once
  // A line number names one dish of one kitchen order. When both programs reach the same group, each
  // posts some of its meals as a kitchen order of its own, so a group may have two numbers, never one
  // number two dishes.
  std::map<std::string, std::set<std::string>> comments_of_id, orders_of_id;
  std::set<std::string> orders;
  for (const Line& line : lines) {
    comments_of_id[line.id].insert(line.comment);
    orders_of_id[line.id].insert(line.order);
    orders.insert(line.order);
  }
  // There is at least one line number per group, because every group's comment differs.
  EXPECT_GE(comments_of_id.size(), 40u);
  for (const auto& [id, comments] : comments_of_id) EXPECT_EQ(comments.size(), 1u) << id;
  for (const auto& [id, numbers] : orders_of_id) EXPECT_EQ(numbers.size(), 1u) << id;
  // Each kitchen order holds exactly one dish here, so the number of orders must equal the number
  // of line numbers.
  EXPECT_EQ(orders.size(), comments_of_id.size());  // one kitchen-order number per program's group
}

}  // namespace
}  // namespace notify::tours
