// The built program as a service runs it, against the sandbox's SMTP server: a stop obeyed inside a
// long lock wait, and the repeat of a send whose row could not be marked.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "data/record_change.h"
#include "data/use_table.h"
#include "frame_test_support.h"
#include "running_program.h"
#include "support/mail_servers.h"
#include "transport/transport_fixtures.h"  // tests/transport/

namespace shell_test {
namespace {

using data::Value;
using test_support::RunningProgram;
using namespace std::chrono_literals;

constexpr std::string_view kBusy = "El dato se encuentra bloqueado";

const test_support::MailServers& sandbox() {
  return test_support::MailServers::in(QV_MAIL_SERVERS_DIR, QV_MAIL_SERVERS_SCRIPT);
}

// The Message-ID of a raw message, "" when it has none.
std::string message_id(const std::string& raw) {
  std::string lower = raw;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::size_t at = lower.find("\nmessage-id:");
  if (at == std::string::npos) return "";
  const std::size_t start = raw.find_first_not_of(' ', at + 12);
  return raw.substr(start, raw.find_first_of("\r\n", start) - start);
}

// A demo site whose mail goes to the sandbox: its own rows are marked sent, and three ready rows
// for a fresh mailbox wait in queue order. Rows are changed through a table session of the test
// process, which can also hold the first row's record lock as another program of the suite would.
class ServiceSite : public testing::Test {
 protected:
  void SetUp() override {
    data::Result<data::SchemaCatalogue> catalogue =
        data::SchemaCatalogue::load(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "schema");
    ASSERT_TRUE(catalogue);
    const data::SiteBuilder builder(*catalogue, data::cdx_index_creator(session.page_cache()));
    data::DemoMailSandbox mail;
    mail.host = sandbox().host();
    mail.smtp_port = sandbox().port("SMTP_PLAIN_PORT");
    mail.password = sandbox().password();
    const data::WorkstationClock today;
    ASSERT_TRUE(data::create_demo_site(builder, session, folder.path(), mail, today));
    ASSERT_TRUE(data::install_demo_templates(std::filesystem::path(QV_SOURCE_DIR) / "resources" / "templates",
                                             folder.path()));
    // The personnel-approval, minimum-stock and tours mails of the demo stay off here: with them the
    // first cycle queues more than one batch of ten, and these tests count what one cycle leaves waiting.
    {
      auto defmail = data::USE(session, {}, "DEFMAIL");
      defmail->GoTop();
      data::LOCK_FOR_MODIFY(session);
      defmail->put("NOTIFICA4", Value(0));
      defmail->put("NOTIFICA5", Value(0));
      defmail->put("NOTIFICA6", Value(0));
      data::UNLOCK_FOR_MODIFY(session);
      data::KILLTABLA(defmail.get());
    }
    user = transport_test::fresh_user();
    msgs = data::USE(session, {}, "E_MSGS");
    for (msgs->GoTop(); !msgs->Eof(); msgs->Skip()) change(msgs->RecNo(), "ENVIADO", Value(1));
    for (const char* hora : {"08:00:01", "08:00:02", "08:00:03"}) {
      data::ADD_NEW_REC(session);
      msgs->put("FECHA", Value(data::Date::from_ymd(2026, 12, 1)));
      msgs->put("HORA", Value(hora));
      msgs->put("NEGOCIO", Value("HOTEL1"));
      msgs->put("TO_USER", Value(user + "@localhost"));
      msgs->put("SUBJECT", Value(std::string("Aviso ") + hora));
      msgs->put("BODY", Value("Mensaje de prueba.\r\n"));
      msgs->put("LISTO", Value(1));
      data::UNLOCK_NEW_REC(session);
      rows.push_back(msgs->RecNo());
    }
  }

  void change(std::uint32_t recno, std::string_view field, const Value& value) {
    msgs->GoTo(recno);
    data::lock_for_modify(session, msgs->Area);
    msgs->put(field, value);
    data::unlock_for_modify(session, msgs->Area);
  }

  void hold_first_row() {
    msgs->GoTo(rows[0]);
    data::lock_for_modify(session, msgs->Area);
  }
  void release_first_row() { data::unlock_for_modify(session, msgs->Area); }

  std::vector<int> sent_flags() {
    const std::unique_ptr<data::WDBTable> fresh = data::USE(session, {}, "E_MSGS");
    std::vector<int> flags;
    for (const std::uint32_t recno : rows) {
      fresh->GoTo(recno);
      flags.push_back(static_cast<int>(fresh->get("ENVIADO").number()));
    }
    return flags;
  }

  RunningProgram start() {
    return RunningProgram({"--dir", folder.path().string(), "--headless"}, (folder / "home").string());
  }

  test_support::TempFolder folder{"service"};
  data::HeadlessMessageBoxSink messages{std::cerr};
  data::SteadyRetryClock clock;
  data::TableSession session{data::TableSettings{folder.path(), "", 0, "", "MLS", "DBFCDX"}, messages, clock};
  std::unique_ptr<data::WDBTable> msgs;
  std::vector<std::uint32_t> rows;
  std::string user;
};

// Another program holds the row the server must mark: the wait is told once, SIGTERM ends the
// program at once, and the rows behind it are not sent after the stop.
TEST_F(ServiceSite, ASigtermEndsALockWaitAtOnceAndNothingMoreIsSent) {
  hold_first_row();
  RunningProgram program = start();
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_text(std::string(kBusy), 30s)) << program.output;
  ::kill(program.pid(), SIGTERM);
  const auto asked = std::chrono::steady_clock::now();
  const std::optional<int> status = program.wait_at_most(5s);
  ASSERT_TRUE(status.has_value()) << "SIGTERM not obeyed during the lock wait:\n" << program.output;
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  ASSERT_TRUE(WIFEXITED(*status)) << program.output;
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.output;

  std::size_t told = 0;
  for (std::size_t at = program.output.find(kBusy); at != std::string::npos; at = program.output.find(kBusy, at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << program.output;
  release_first_row();
  // The held row was sent but could not be marked; the two behind it were never tried.
  EXPECT_EQ(transport_test::raw_messages(user).size(), 1u);
  EXPECT_EQ(sent_flags(), (std::vector<int>{0, 0, 0}));
}

// A send the server accepted whose row was never marked (the process was killed in between) is
// sent again by the next run, with the same Message-ID, so the receiving side can drop the repeat.
TEST_F(ServiceSite, TheRepeatOfASendThatWasNotMarkedCarriesTheSameMessageId) {
  hold_first_row();
  {
    RunningProgram program = start();
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text(std::string(kBusy), 30s)) << program.output;
    ::kill(program.pid(), SIGKILL);
    program.wait();
  }
  release_first_row();
  {
    RunningProgram program = start();
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_for_text("Enviados: 3", 30s)) << program.output;
    ::kill(program.pid(), SIGTERM);
    ASSERT_TRUE(program.wait_at_most(10s).has_value());
  }
  EXPECT_EQ(sent_flags(), (std::vector<int>{1, 1, 1}));
  const std::vector<std::string> raw = transport_test::raw_messages(user);
  ASSERT_EQ(raw.size(), 4u);
  std::vector<std::string> ids;
  for (const std::string& message : raw) ids.push_back(message_id(message));
  for (const std::string& id : ids) EXPECT_FALSE(id.empty());
  // The first row twice under one Message-ID, the other two under their own.
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[2], ids[3]);
  EXPECT_NE(ids[0], ids[3]);
}

// Under systemd (Type=notify) the program is ready once its first cycle ran, feeds the watchdog
// with each cycle and says when it stops.
TEST_F(ServiceSite, TellsTheServiceManagerItIsReadyAfterTheFirstCycleAndWhenItStops) {
  const std::string socket_path = (folder / "notify.sock").string();
  const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const auto next_datagram = [listener](std::chrono::milliseconds limit) -> std::string {
    pollfd readable{listener, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(limit.count())) <= 0) return "";
    char buffer[1024];
    const ssize_t got = ::recv(listener, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
  };

  RunningProgram program({"--dir", folder.path().string(), "--headless"}, (folder / "home").string(),
                         {"NOTIFY_SOCKET=" + socket_path});
  ASSERT_TRUE(program.started());
  const std::string first = next_datagram(30s);
  EXPECT_NE(first.find("READY=1"), std::string::npos) << first;
  EXPECT_NE(first.find("WATCHDOG=1"), std::string::npos) << first;
  EXPECT_NE(first.find("STATUS=outbox waiting: 0"), std::string::npos) << first;
  // The first cycle had already sent the three rows when it said so.
  EXPECT_EQ(sent_flags(), (std::vector<int>{1, 1, 1}));
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.wait_at_most(10s).has_value());
  std::string stopping;
  for (std::string datagram = next_datagram(1s); !datagram.empty(); datagram = next_datagram(1s)) stopping = datagram;
  EXPECT_NE(stopping.find("STOPPING=1"), std::string::npos) << stopping;
  ::close(listener);
}

}  // namespace
}  // namespace shell_test
