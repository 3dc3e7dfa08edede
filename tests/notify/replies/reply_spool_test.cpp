// The spool of fetched replies: nothing fetched is lost, nothing is answered twice, a message whose
// analysis keeps failing ends in FAILED, and a process killed anywhere between the fetch and the end
// of the analysis leaves the message to the next start, which analyses it once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text.h"
#include "notify/catalogue_site.h"  // tests/notify/
#include "notify/replies/reply_poll.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/

namespace notify::replies {
namespace {

namespace fs = std::filesystem;
using data::Value;

std::size_t files_in(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ReplySpool, StoresEachMessageOnceAndMovesItThroughItsStates) {
  test_support::TempFolder folder("spool");
  auto spool = ReplySpool::open(folder.path() / "REPLIES");
  ASSERT_TRUE(spool);
  const std::string raw = "From: a@b.test\r\n\r\nFORECAST\r\n";
  auto stored = spool->store({"HOTEL1", "buzon"}, raw);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->attempts, 0);
  EXPECT_TRUE(spool->knows(raw));
  // The same bytes again (the server kept them): known, not stored twice.
  EXPECT_EQ(spool->store({"HOTEL1", "buzon"}, raw)->attempts, -1);
  EXPECT_EQ(spool->pending().size(), 1u);

  auto first = spool->begin(*stored);
  ASSERT_TRUE(first && *first);
  const auto read = spool->read(**first);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first.negocio, "HOTEL1");
  EXPECT_EQ(read->first.casillero, "buzon");
  EXPECT_EQ(read->second, raw);
  // A failed first analysis leaves it for the next pass; a failed second one puts it in FAILED.
  ASSERT_TRUE(spool->failed(**first));
  ASSERT_EQ(spool->pending().size(), 1u);
  EXPECT_EQ(spool->pending()[0].attempts, 1);
  auto second = spool->begin(spool->pending()[0]);
  ASSERT_TRUE(second && *second);
  ASSERT_TRUE(spool->failed(**second));
  EXPECT_TRUE(spool->pending().empty());
  EXPECT_EQ(files_in(folder.path() / "REPLIES" / "FAILED"), 1u);
  EXPECT_TRUE(spool->knows(raw));

  // An entry interrupted twice (left in TRY at attempt 2) goes to FAILED without a third analysis.
  auto other = spool->store({"HOTEL1", "buzon"}, raw + "X");
  auto a1 = spool->begin(*other);
  auto a2 = spool->begin(**a1);
  auto a3 = spool->begin(**a2);
  ASSERT_TRUE(a3);
  EXPECT_FALSE(a3->has_value());
  EXPECT_EQ(files_in(folder.path() / "REPLIES" / "FAILED"), 2u);
}

// A reply mailbox over POP3 on the sandbox, and a poll whose analysis counts its calls.
class SpoolPollTest : public ::testing::Test {
 protected:
  SpoolPollTest() {
    user = transport_test::fresh_user();
    site.add("MAIL_P", {{"NEGOCIO", Value("HOTEL1")},
                        {"CASILLERO", Value(user)},
                        {"PASSWORD", Value(transport_test::servers().password())},
                        {"HOST", Value(transport_test::servers().host())},
                        {"IMAP", Value(0)},
                        {"PORT_IN", Value(transport_test::servers().port("POP3_PORT"))},
                        {"TIPO", Value(0)}});
    account.ca_file = transport_test::servers().ca_file();
    account.connect_seconds = 5;
    account.stall_seconds = 10;
  }

  void deliver(const std::string& body) {
    auto engine = transport_test::sandbox_engine();
    engine->seeIntegerParam(0, transport::kSmtpPort, transport_test::servers().port("SMTP_PLAIN_PORT"));
    ASSERT_GE(engine->seeSmtpConnect(0, transport_test::servers().host(), "<huesped@cliente.test>", ""), 0);
    ASSERT_GE(engine->seeSendHTML(0, "<" + user + "@hotel.test>", "", "", "consulta", body, "", "", ""), 0);
    engine->seeClose(0);
  }

  // One RESPONDER in this process; `kill_at` names the point where the process dies instead.
  PollCounts poll(std::string_view kill_at = "") {
    auto MAIL_P = data::USE(site.session, {}, "MAIL_P", "MAIL_P");
    auto spool = ReplySpool::open(site.folder.path() / "REPLIES");
    if (!spool) throw std::runtime_error(spool.error().text);
    transport::MailEngineState engine;
    PollContext context{engine,
                        account,
                        {},
                        *MAIL_P,
                        *spool,
                        [this](int id, const std::string& text) { fields.push_back(std::to_string(id) + " " + text); },
                        [this](std::string_view label) { labels.emplace_back(label); },
                        [] { return std::string("14/12/26 10:00:00"); },
                        [&](const Mailbox&, std::string_view text) {
                          if (kill_at == "analysing") ::raise(SIGKILL);
                          ++analysed;
                          EXPECT_NE(data::UPPER(text).find("FORECAST"), std::string::npos);
                          return ReplyResult{ReplyOutcome::Answered, {}};
                        },
                        [](std::string_view) {},
                        [&](std::string_view point) {
                          if (point == kill_at) ::raise(SIGKILL);
                        }};
    return RESPONDER(context);
  }

  // The same poll in a child process that dies at `kill_at`.
  void poll_and_die(std::string_view kill_at) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      poll(kill_at);
      ::_exit(3);  // Never reached when the kill point is passed.
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at " << kill_at;
  }

  notify_test::CatalogueSite site{"spool-poll"};
  transport::MailAccount account;
  std::string user;
  int analysed = 0;
  std::vector<std::string> labels, fields;
};

TEST_F(SpoolPollTest, APollPassesTheTraceLabelsAndStatusFieldsInOrder) {
  deliver("FORECAST");
  poll();
  EXPECT_EQ(analysed, 1);
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "4", "4-1", "4-2", "4-3", "4-4", "4-5", "5", "6", "7"}));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], "501 Chequeando POP3 ");
  EXPECT_EQ(fields[1], "501 Idle...");
  // A mailbox that refuses the login: reported, and the poll goes on to its end.
  {
    auto mail_p = data::USE(site.session, {}, "MAIL_P");
    mail_p->GoTop();
    data::RecordLock lock{*mail_p};
    mail_p->put("PASSWORD", Value("wrong"));
    mail_p->put("DESCRIP", Value("Buzón"));
    lock.commit();
  }
  labels.clear();
  fields.clear();
  poll();
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "1-1", "1-2", "7"}));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "501 Error conectando POP3 Buzón");
  EXPECT_TRUE(fields[1].starts_with("505 ")) << fields[1];
}

TEST_F(SpoolPollTest, AProcessKilledBetweenFetchAndAnalysisLosesNothingAndAnswersOnce) {
  for (const char* kill_at : {"stored", "deleted", "analysing"}) {
    SCOPED_TRACE(kill_at);
    user = transport_test::fresh_user();
    {
      auto mail_p = data::USE(site.session, {}, "MAIL_P");
      mail_p->GoTop();
      data::RecordLock lock{*mail_p};
      mail_p->put("CASILLERO", Value(user));
      lock.commit();
    }
    deliver(std::string("FORECAST ") + kill_at);
    poll_and_die(kill_at);
    analysed = 0;
    // The next start analyses it from the spool; the copy the server kept is recognised and removed.
    const PollCounts counts = poll();
    EXPECT_EQ(analysed, 1);
    EXPECT_EQ(counts.analysed, 1);
    EXPECT_TRUE(transport_test::raw_messages(user).empty());
    // And never again.
    analysed = 0;
    poll();
    EXPECT_EQ(analysed, 0);
  }
  EXPECT_EQ(files_in(site.folder.path() / "REPLIES" / "DONE"), 3u);
  EXPECT_EQ(files_in(site.folder.path() / "REPLIES" / "FAILED"), 0u);
}

TEST_F(SpoolPollTest, AHugeOrBrokenMessageIsDealtWithWithoutCrashing) {
  // 20 MB of text: read whole from the server, analysed on its first few megabytes.
  std::string huge = "FORECAST\r\n";
  const std::string line(998, 'x');
  while (huge.size() < 20'000'000) huge += line + "\r\n";
  deliver(huge);
  const PollCounts counts = poll();
  EXPECT_EQ(counts.fetched, 1);
  EXPECT_EQ(analysed, 1);
  EXPECT_TRUE(transport_test::raw_messages(user).empty());
}

}  // namespace
}  // namespace notify::replies
