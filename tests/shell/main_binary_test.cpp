/*
 * Runs the built program as a child process on demo sites in temporary folders and judges it only
 * from outside: its output, its exit status and the mail that reaches the sandbox servers. The
 * tests cover stopping on SIGTERM or SIGINT, falling back to headless without a desktop, a
 * start-up without a settings table, TLS trust taken from the site's INI file, and exiting with
 * status 1 when the Notification Center cannot open. RunningProgram starts the binary with a home
 * folder. Watchdog puts a time limit on a wait that could otherwise hang.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../transport/transport_fixtures.h"
#include "frame_test_support.h"
#include "running_program.h"

namespace shell_test {
namespace {

using test_support::RunningProgram;

TEST(MainBinary, RunsHeadlessOnTheDemoSiteUntilSigterm) {
  // Each signal gets a fresh site and process, so one run cannot affect the other.
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test_support::TempFolder folder{"binary"};
    make_demo_site(folder.path());
    // A failed ASSERT inside make_demo_site only returns from that helper, so the test has to
    // check for a fatal failure itself and stop here.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    RunningProgram program({"--dir", folder.path().string(), "--headless"}, (folder / "home").string());
    ASSERT_TRUE(program.started());
    // Waiting for the running line makes the signal arrive after start-up has finished rather than
    // during it.
    ASSERT_TRUE(program.wait_for_line("MailServer Quarvelt: running")) << program.output;
    ::kill(program.pid(), signal);
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << program.output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.output;
    // No question is asked on the operator's signal.
    EXPECT_EQ(program.output.find("Cierre de Aplicaci"), std::string::npos) << program.output;
  }
}

TEST(MainBinary, GuiWithoutADesktopBackEndRunsHeadless) {
  test_support::TempFolder folder{"binary"};
  make_demo_site(folder.path());
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  RunningProgram program({"--dir", folder.path().string(), "--gui"}, (folder / "home").string());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for_line("MailServer Quarvelt: running")) << program.output;
  EXPECT_NE(program.output.find("running headless"), std::string::npos) << program.output;
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.wait(), 0);
}

TEST(MainBinary, MissingSettingsTableFailsTheStartUp) {
  test_support::TempFolder folder{"binary"};
  // An empty BASES folder without a demo site leaves the program no settings table, and it must
  // exit with status 1.
  std::filesystem::create_directories(folder / "BASES");
  RunningProgram program({"--dir", folder.path().string()}, (folder / "home").string());
  ASSERT_TRUE(program.started());
  EXPECT_TRUE(program.wait_for_line("start-up failed"));
  const int status = program.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Kills the program when a line it waits for never comes, so a failing test ends instead of hanging.
class Watchdog {
 public:
  // The thread starts in the constructor and waits up to limit for m_stopped. If the time runs
  // out, it SIGKILLs the child, which ends the output and so ends the blocked wait_for_line. The
  // predicate also covers a stop that is set before the wait begins.
  Watchdog(pid_t pid, std::chrono::seconds limit)
      : m_thread([this, pid, limit] {
          std::unique_lock lock(m_mutex);
          if (!m_done.wait_for(lock, limit, [this] { return m_stopped; })) ::kill(pid, SIGKILL);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_mutex);
      // The flag is set under the mutex before the notify, so the thread sees it whether or not it
      // is already waiting. The join ensures no kill can come after the destructor returns.
      m_stopped = true;
    }
    m_done.notify_one();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_stopped = false;
  // This member is declared last, so the mutex, condition variable and flag are built before the
  // thread that uses them starts.
  std::thread m_thread;
};

size_t count_of(const std::string& text, const std::string& piece) {
  size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count; for example,
  // "aa" in "aaa" gives 2.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The site's own settings file decides which certificates its mail servers may show. The demo
// site's two outbox rows go to the sandbox through STARTTLS or implicit TLS.
TEST(MainBinary, TheOutboxTrustsTheCertificatesOfTheProgramsSettingsFile) {
  const auto& servers = transport_test::servers();
  struct Case {
    const char* what;
    const char* host;
    const char* port;
    // An empty ini string means no file is written. "[Mail]" on its own gives a file without
    // CAFile, which must fail the same way as having no file.
    std::string ini;       // QUARVELT-MAILSERVER.INI; empty: none.
    const char* awaited;   // The status line the first cycle ends with.
    bool verification_off_is_logged;
  };
  const std::string trusted = "[Mail]\r\nCAFile=certs/sandbox.pem\r\nVerifyCertificates=1\r\n";
  const Case cases[] = {
      {"STARTTLS, the certificate trusted through CAFile", "127.0.0.1", "SMTP_PORT", trusted, "Enviados: 2", false},
      {"implicit TLS, the certificate trusted through CAFile", "smtps://127.0.0.1", "SMTPS_PORT", trusted,
       "Enviados: 2", false},
      {"STARTTLS without CAFile", "127.0.0.1", "SMTP_PORT", "", "Ultimo Error Code registrado: -14", false},
      {"implicit TLS without CAFile", "smtps://127.0.0.1", "SMTPS_PORT", "[Mail]\r\n",
       "Ultimo Error Code registrado: -14", false},
      {"implicit TLS, any certificate accepted", "smtps://127.0.0.1", "SMTPS_PORT",
       "[Mail]\r\nVerifyCertificates=0\r\n", "Enviados: 2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder{"binary_tls"};
    data::DemoMailSandbox sandbox;
    sandbox.host = c.host;
    sandbox.smtp_port = servers.port(c.port);
    sandbox.password = servers.password();
    make_demo_site(folder.path(), sandbox);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    std::filesystem::create_directories(folder / "certs");
    std::filesystem::copy_file(servers.ca_file(), folder / "certs/sandbox.pem");
    // The file is written in binary mode so that the "\r\n" line ends are kept as given.
    if (!c.ini.empty()) std::ofstream(folder / "QUARVELT-MAILSERVER.INI", std::ios::binary) << c.ini;
    // The mailbox is counted before each run, so earlier cases' deliveries to "recepcion" do not
    // change this case's verdict.
    const size_t before = transport_test::raw_messages("recepcion").size();

    RunningProgram program({"--dir", folder.path().string(), "--headless"}, (folder / "home").string());
    ASSERT_TRUE(program.started());
    {
      // The watchdog only covers the wait and is destroyed before the SIGTERM, so it cannot kill
      // the program during its orderly stop.
      const Watchdog watchdog(program.pid(), std::chrono::seconds(60));
      EXPECT_TRUE(program.wait_for_line(c.awaited)) << program.output;
    }
    ::kill(program.pid(), SIGTERM);
    program.wait();
    // The warning must appear exactly once when verification is off, and never otherwise.
    EXPECT_EQ(count_of(program.output, "NOT verified"), c.verification_off_is_logged ? 1u : 0u) << program.output;
    const size_t after = transport_test::raw_messages("recepcion").size();
    // An awaited line starting "Enviados" marks a case that must deliver mail; the other cases
    // must deliver nothing.
    if (std::string_view(c.awaited).starts_with("Enviados")) {
      EXPECT_GT(after, before);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

// An unattended server whose Center cannot open would run no cycle and write no heartbeat: it says
// why and ends with status 1, so that a service manager restarts it.
TEST(MainBinary, ACenterThatCannotOpenEndsTheProgramWithAFailure) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& site)> damage;
    const char* reason;  // Part of the logged reason.
  };
  const Case kCases[] = {
      {"scratch template missing",
       [](const std::filesystem::path& site) {
         // Removes every PROFILE file whose name starts with "TMP_PTO.", whatever its extension.
         for (const auto& entry : std::filesystem::directory_iterator(site / "PROFILE")) {
           if (entry.path().filename().string().starts_with("TMP_PTO.")) std::filesystem::remove(entry.path());
         }
       },
       "TMP_PTO"},
      {"outbox index damaged",
       [](const std::filesystem::path& site) {
         // The file is opened for read and write without truncation, so its first 1024 bytes
         // become 0xFF while its length stays the same.
         std::fstream index(site / "BASES" / "E_MSGS.CDX", std::ios::in | std::ios::out | std::ios::binary);
         const std::string garbage(1024, '\xff');
         index.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
       },
       "E_MSGS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder folder{"binary"};
    make_demo_site(folder.path());
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    c.damage(folder.path());
    RunningProgram program({"--dir", folder.path().string(), "--headless"}, (folder / "home").string());
    ASSERT_TRUE(program.started());
    // An empty result means the program was still running after 30 seconds, which is the hang this
    // test guards against.
    const std::optional<int> status = program.wait_at_most(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "still running without a Center:\n" << program.output;
    ASSERT_TRUE(WIFEXITED(*status)) << program.output;
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.output;
    EXPECT_NE(program.output.find("the Notification Center cannot open"), std::string::npos) << program.output;
    // The reason must name the damaged piece, TMP_PTO or E_MSGS, and not just report a general
    // failure.
    EXPECT_NE(program.output.find(c.reason), std::string::npos) << program.output;
  }
}

}  // namespace
}  // namespace shell_test
