/*
 * Tests the scheduled price lists and exchange-rate checks of the toolbar against a demo site
 * built in a temporary folder. The fixture writes price rows (DET_PREC), pending list headers
 * (ENC_PPRE) and their lines (DET_PPRE) through append_row. It then calls APLICA_PRECIOS_DUE with
 * a fixed day and a time of day, and reads prices back through the DET_PRC1 index. One test forks
 * a second process with its own session to show that two concurrent checks share the lists without
 * applying any of them twice. The date-limit and reminder tests cover OBT_DIA_F and CHECK_CAMBIO.
 */
#include "shell/toolbar_prices.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/toolbar_business.h"
#include "shell/toolbar_test_support.h"

namespace shell_test {
namespace {

// The fixed day every check in this file runs against, so due and not-yet-due dates are chosen
// relative to it.
const data::Date kToday = data::Date::from_ymd(2026, 12, 13);

// Price lists of the demo business: each changes the price of its own articles.
class PricesTest : public testing::Test {
 protected:
  void SetUp() override {
    make_demo_site(folder.path());
    // make_demo_site reports problems through gtest assertions; opening a session on a half-built
    // folder after a fatal failure would only pile further errors on top.
    if (HasFatalFailure()) return;
    site = std::make_unique<SiteSession>(folder.path());
  }

  // Every price row uses the VTA price type, the same type the lists carry and price() seeks.
  void add_price(std::string_view business, std::string_view article, double price) {
    append_row(site->session, "DET_PREC",
               {{"NEGOCIO", data::Value(business)},
                {"T_PRECIO", data::Value("VTA")},
                {"ARTICULO", data::Value(article)},
                {"PRECIO", data::Value(price)}});
  }
  // A list starts pending (PENDIENTE 1) and is due from F_APLICA at H_APLICA; each line names an
  // article and its new price. An empty date with an empty time gives a list with no schedule.
  void add_list(std::string_view business, std::string_view code, const data::Date& day,
                std::string_view time, const std::vector<std::pair<std::string, double>>& lines) {
    append_row(site->session, "ENC_PPRE",
               {{"NEGOCIO", data::Value(business)},
                {"CODIGO", data::Value(code)},
                {"PENDIENTE", data::Value(1)},
                {"F_APLICA", data::Value(day)},
                {"H_APLICA", data::Value(time)},
                {"T_PRECIO", data::Value("VTA")}});
    for (const auto& [article, price] : lines) {
      append_row(site->session, "DET_PPRE",
                 {{"NEGOCIO", data::Value(business)},
                  {"CODIGO", data::Value(code)},
                  {"ARTICULO", data::Value(article)},
                  {"PRECIO", data::Value(price)}});
    }
  }
  double price(std::string_view business, std::string_view article) {
    const std::unique_ptr<data::WDBTable> prices = data::USE(site->session, {}, "DET_PREC", "DET_PRC1");
    // The DET_PRC1 key is the business padded to 15, the type padded to 4 ("VTA ") and the article
    // padded to 15. A missing row fails the test through EXPECT_TRUE, but the price of wherever
    // the handle stands is still returned.
    EXPECT_TRUE(prices->Seek(data::Value(data::PADR(business, 15) + "VTA " + data::PADR(article, 15))));
    return prices->get("PRECIO").number();
  }
  // Counts the headers still pending over the whole table, whatever their business.
  int pending() {
    int count = 0;
    const std::unique_ptr<data::WDBTable> lists = data::USE(site->session, {}, "ENC_PPRE");
    for (lists->GoTop(); !lists->Eof(); lists->Skip()) count += lists->get("PENDIENTE").number() == 1 ? 1 : 0;
    return count;
  }

  test_support::TempFolder folder{"prices"};
  std::unique_ptr<SiteSession> site;
};

TEST_F(PricesTest, AListDueTodayIsAppliedByTheFirstCheckAtItsTimeAndNeverAgain) {
  add_price("HOTEL1", "CAFE", 2.5);
  add_price("HOTEL1", "TE", 1.0);
  add_list("HOTEL1", "L1", kToday, "10:30:00", {{"CAFE", 3.0}, {"NOEXISTE", 9.0}});
  struct Step {
    std::string_view now;
    int applied;
    double cafe;
  };
  // Each step runs one check at the time now and expects the number of lists applied and the CAFE
  // price afterwards.
  const Step steps[] = {
      {"10:29:59", 0, 2.5},  // Not yet.
      {"10:30:00", 1, 3.0},  // At its time; an article without a price row is skipped.
      {"10:31:00", 0, 3.0},  // Processed: never again, even after the price changed back.
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.now);
    // Before the last check the CAFE row is rewritten under a record lock, so that check runs
    // against a price it did not set itself.
    if (step.now == "10:31:00") {
      const std::unique_ptr<data::WDBTable> prices = data::USE(site->session, {}, "DET_PREC", "DET_PRC1");
      prices->Seek(data::Value(data::PADR("HOTEL1", 15) + "VTA " + data::PADR("CAFE", 15)));
      data::RecordLock lock(*prices);
      prices->put("PRECIO", data::Value(3.0));
      lock.commit();
    }
    // The return value counts lists applied by this call, not lines.
    EXPECT_EQ(shell::APLICA_PRECIOS_DUE(site->session, "HOTEL1", kToday, step.now), step.applied);
    EXPECT_EQ(price("HOTEL1", "CAFE"), step.cafe);
  }
  // TE is on no list, so its price stays as written.
  EXPECT_EQ(price("HOTEL1", "TE"), 1.0);
  const std::unique_ptr<data::WDBTable> lists = data::USE(site->session, {}, "ENC_PPRE");
  lists->GoTop();
  // The applying check stamps the list with the day and time it was given; H_PROCESA is padded in
  // the table, hence RTRIM.
  EXPECT_EQ(lists->get("F_PROCESA").date(), kToday);
  EXPECT_EQ(data::RTRIM(lists->get("H_PROCESA").text()), "10:30:00");
}

TEST_F(PricesTest, OnlyDueListsOfTheBusinessAreApplied) {
  add_price("HOTEL1", "CAFE", 1.0);
  add_price("HOTEL1", "PAN", 1.0);
  add_price("HOTEL1", "AGUA", 1.0);
  add_price("HOTEL2", "CAFE", 1.0);
  add_list("HOTEL1", "PASADA", kToday - 30, "23:00:00", {{"CAFE", 2.0}});  // A date in the past: due.
  add_list("HOTEL1", "MANANA", kToday + 1, "00:00:00", {{"PAN", 2.0}});    // Tomorrow: not yet.
  add_list("HOTEL1", "SINFECHA", data::Date{}, "", {{"AGUA", 2.0}});       // Not scheduled.
  add_list("HOTEL2", "OTRO", kToday - 1, "00:00:00", {{"CAFE", 2.0}});     // Another business.
  // At noon only PASADA is due for HOTEL1: its date lies thirty days back, MANANA falls tomorrow,
  // SINFECHA has no date and OTRO belongs to HOTEL2.
  EXPECT_EQ(shell::APLICA_PRECIOS_DUE(site->session, "HOTEL1", kToday, "12:00:00"), 1);
  EXPECT_EQ(price("HOTEL1", "CAFE"), 2.0);
  EXPECT_EQ(price("HOTEL1", "PAN"), 1.0);
  EXPECT_EQ(price("HOTEL1", "AGUA"), 1.0);
  EXPECT_EQ(price("HOTEL2", "CAFE"), 1.0);
  // The three lists not applied remain pending, including the one of HOTEL2.
  EXPECT_EQ(pending(), 3);
}

// Twelve lists due yesterday at 08:00, so a 09:00 check finds every one due; each moves its own
// article from 0 to 10 + i, so each price shows which list ran.
TEST_F(PricesTest, TwoProgramsCheckingAtOnceApplyEveryListExactlyOnce) {
  constexpr int kLists = 12;
  for (int i = 0; i < kLists; ++i) {
    const std::string article = "ART" + std::to_string(i);
    add_price("HOTEL1", article, 0.0);
    add_list("HOTEL1", "L" + std::to_string(i), kToday - 1, "08:00:00", {{article, 10.0 + i}});
  }
  site.reset();  // Nothing of this process stays open while the two programs run.
  // The pipe is a start signal: the child blocks on reading it until the parent has opened its own
  // session, so both checks start at nearly the same moment.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[1]);
    char go = 0;
    (void)::read(pipe_ends[0], &go, 1);
    // -1 marks a failure, including any exception, and becomes exit status 255; _exit ends the
    // child without running atexit handlers or static destructors inherited from the parent.
    int applied = -1;
    try {
      SiteSession other(folder.path());
      applied = shell::APLICA_PRECIOS_DUE(other.session, "HOTEL1", kToday, "09:00:00");
    } catch (...) {
    }
    ::_exit(applied < 0 ? 255 : applied);
  }
  ::close(pipe_ends[0]);
  SiteSession mine(folder.path());
  ASSERT_EQ(::write(pipe_ends[1], "g", 1), 1);  // Both start together.
  ::close(pipe_ends[1]);
  const int applied_here = shell::APLICA_PRECIOS_DUE(mine.session, "HOTEL1", kToday, "09:00:00");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The child's count comes back as its exit status, which holds 0 to 255, enough for twelve
  // lists.
  const int applied_there = WEXITSTATUS(status);
  ASSERT_NE(applied_there, 255);
  // However the two processes split the lists, each list is applied by exactly one of them.
  EXPECT_EQ(applied_here + applied_there, kLists);
  // A fresh session reads the files as both processes left them.
  site = std::make_unique<SiteSession>(folder.path());
  EXPECT_EQ(pending(), 0);
  for (int i = 0; i < kLists; ++i) EXPECT_EQ(price("HOTEL1", "ART" + std::to_string(i)), 10.0 + i);
}

// OBT_DIA_F gives the earliest day still counted. With by_days it goes count days back; otherwise
// it goes count whole months back, with the day clamped to the end of a shorter month. Ten days
// back from March 5 of a common year passes February's 28 days and lands on February 23; zero
// months leaves the day unchanged.
TEST(ExchangeRateLimit, GoesBackDaysOrWholeMonths) {
  struct Case {
    bool by_days;
    int count;
    data::Date today, limit;
  };
  const Case cases[] = {
      {false, 1, data::Date::from_ymd(2026, 3, 31), data::Date::from_ymd(2026, 2, 28)},  // No 31/02.
      {false, 1, data::Date::from_ymd(2024, 3, 31), data::Date::from_ymd(2024, 2, 29)},  // Leap year.
      {false, 2, data::Date::from_ymd(2026, 1, 15), data::Date::from_ymd(2025, 11, 15)},
      {false, 0, data::Date::from_ymd(2026, 1, 15), data::Date::from_ymd(2026, 1, 15)},
      {true, 10, data::Date::from_ymd(2026, 3, 5), data::Date::from_ymd(2026, 2, 23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.by_days << ' ' << c.count);
    EXPECT_EQ(shell::OBT_DIA_F(c.by_days, c.count, c.today), c.limit);
  }
}

// Four currencies of HOTEL1: EUR and CRC have a recent rate against USD, and MXN only an old one.
TEST_F(PricesTest, TheReminderNamesEveryCurrencyWithoutARecentRate) {
  const auto currency = [&](std::string code, std::string name) {
    append_row(
        site->session, "MONEDAS",
        {{"NEGOCIO", data::Value("HOTEL1")}, {"CODIGO", data::Value(code)}, {"DESCRIP", data::Value(name)}});
  };
  currency("USD", "Dólar");
  currency("EUR", "Euro");
  currency("CRC", "Colón");
  currency("MXN", "Peso");
  const auto rate = [&](std::string from, std::string to, const data::Date& day) {
    append_row(site->session, "T_CAMBIO",
               {{"NEGOCIO", data::Value("HOTEL1")},
                {"MONEDA1", data::Value(from)},
                {"MONEDA2", data::Value(to)},
                {"FECHA", data::Value(day)},
                {"CAMBIO", data::Value(1.1)}});
  };
  rate("EUR", "USD", kToday - 2);   // Recent.
  rate("USD", "CRC", kToday - 3);   // Recent, the pair reversed.
  rate("MXN", "USD", kToday - 90);  // Too old.
  {
    // Rates up to a week old are accepted.
    const std::unique_ptr<data::WDBTable> businesses = data::USE(site->session, {}, "NEGOCIOS", "NEGOCIOS");
    // CHECK_MON 1 switches the reminder on for the business, and CANT_MON holds its window in
    // days.
    ASSERT_TRUE(businesses->Seek(data::Value("HOTEL1")));
    data::RecordLock lock(*businesses);
    businesses->put("CHECK_MON", data::Value(1));
    businesses->put("CANT_MON", data::Value(7));
    lock.commit();
  }
  // EUR–USD at 2 days and USD–CRC at 3 days, found in either order, fall inside the 7-day window.
  // MXN–USD at 90 days does not, so only Peso is named, in the direction its rate row holds, on
  // one line that starts with a space and ends in a carriage return.
  const std::string text = shell::CHECK_CAMBIO(site->session, "HOTEL1", kToday, kToday);
  EXPECT_EQ(text, " Debe actualizar la definición de tipos de cambio de Peso a Dólar\r");
}

}  // namespace
}  // namespace shell_test
