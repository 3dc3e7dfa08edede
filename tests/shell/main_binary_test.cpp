#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "running_program.h"

namespace shell_test {
namespace {

using test_support::RunningProgram;

TEST(MainBinary, RunsHeadlessOnTheDemoSiteUntilSigterm) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test_support::TempFolder folder{"binary"};
    make_demo_site(folder.path());
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    RunningProgram program({"--dir", folder.path().string(), "--headless"}, (folder / "home").string());
    ASSERT_TRUE(program.started());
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
  std::filesystem::create_directories(folder / "BASES");
  RunningProgram program({"--dir", folder.path().string()}, (folder / "home").string());
  ASSERT_TRUE(program.started());
  EXPECT_TRUE(program.wait_for_line("start-up failed"));
  const int status = program.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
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
         for (const auto& entry : std::filesystem::directory_iterator(site / "PROFILE")) {
           if (entry.path().filename().string().starts_with("TMP_PTO.")) std::filesystem::remove(entry.path());
         }
       },
       "TMP_PTO"},
      {"outbox index damaged",
       [](const std::filesystem::path& site) {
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
    const std::optional<int> status = program.wait_at_most(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "still running without a Center:\n" << program.output;
    ASSERT_TRUE(WIFEXITED(*status)) << program.output;
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.output;
    EXPECT_NE(program.output.find("the Notification Center cannot open"), std::string::npos) << program.output;
    EXPECT_NE(program.output.find(c.reason), std::string::npos) << program.output;
  }
}

}  // namespace
}  // namespace shell_test
