#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/ftp_server.h"
#include "transport/engine_codes.h"
#include "transport/ftp_codes.h"
#include "transport/ftp_operations.h"
#include "transport_fixtures.h"

namespace {

using transport_test::fresh_user;
using transport_test::TempFolder;
using namespace transport;
using Clock = std::chrono::steady_clock;

const test_support::FtpServers& ftp_servers() {
  return test_support::FtpServers::in(QV_FTP_SERVER_DIR, QV_FTP_SERVER_SCRIPT);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every byte value, with CR, LF and CR LF runs a text-mode transfer would change.
std::string every_byte_value() {
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>((value + round) & 0xFF));
    bytes += "\r\n\n\r\x1a";
  }
  return bytes;
}

// The delivery step's way of using the engine: load, connect, folders, time-outs, mode B.
struct FtpSession {
  FtpEngineState state;
  FtpContext context{state, {}, {}, {}, {}, false, ftp_servers().ca_file()};
  std::string told;
  int pumps = 0;

  FtpSession() {
    context.report = [this](const std::string& text) { told += text + "\n"; };
    context.pump = [this] { ++pumps; };
  }
  ~FtpSession() { FREEFCE4C(context); }

  int connect(const std::string& listener, const std::string& user, int timeout_millis = 15000,
              const std::string& password = "") {
    EXPECT_TRUE(LOADFCE4C(context));
    FCESETINTEGER(context, 0, kFceConnectMillis, timeout_millis);
    FCESETINTEGER(context, 0, kFceStallMillis, timeout_millis);
    return FCECONNECT(context, 0, ftp_servers().address(listener), user,
                      password.empty() ? ftp_servers().password() : password);
  }
  int put(const std::filesystem::path& folder, const std::string& name, const std::string& server_dir = "") {
    FCESETLOCALDIR(context, 0, folder.string());
    FCESETSERVERDIR(context, 0, server_dir);
    FCESETMODE(context, 0, "B");
    return FCEPUTFILE(context, 0, name);
  }
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(FtpEngine, UploadsEveryByteValueUnchangedUnderItsFinalName) {
  struct Case {
    const char* listener;
    bool encrypted;
  };
  // Plain FTP when nothing else is offered; explicit TLS as soon as the server offers it, and
  // when it demands it.
  const Case kCases[] = {{"FTP_PORT", false}, {"FTPS_PORT", true}, {"FTPS_REQ_PORT", true}};
  const std::string bytes = every_byte_value();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.listener);
    const std::string user = fresh_user();
    TempFolder local;
    local.write("Reporte Ocupación.bin", bytes);
    FtpSession ftp;
    ASSERT_GE(ftp.connect(c.listener, user), 0);
    ASSERT_GE(ftp.put(local.path(), "Reporte Ocupación.bin", "reportes/diarios"), 0);
    FCECLOSE2(ftp.context, 0);

    const std::filesystem::path folder = std::filesystem::path(ftp_servers().root()) / user / "reportes/diarios";
    EXPECT_EQ(read_all(folder / "Reporte Ocupación.bin"), bytes);
    // Nothing else is left beside it: the temporary name was renamed away.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_NE(ftp_servers().upload_log().find(user + " " + user + "/reportes/diarios/.Reporte Ocupación.bin.part tls=" +
                                               (c.encrypted ? "1" : "0")),
              std::string::npos);
    EXPECT_GT(ftp.pumps, 0);  // The wait kept the messages flowing.
    EXPECT_EQ(ftp.told, "");
  }
}

TEST(FtpEngine, FailuresGiveTheirCodesWithinTheTimeOuts) {
  struct Case {
    const char* what;
    const char* listener;
    std::string user_prefix;
    std::string password;  // Empty: the right one.
    std::string file;      // Empty: no upload is tried, the connect must fail.
    bool trust_certificate;
    int code;
  };
  const Case kCases[] = {
      // Accepts the connection and never greets: the connect time-out ends it.
      {"silent server", "FTP_SILENT_PORT", "any", "", "", true, kTimedOut},
      // Logs in and then never answers a command.
      {"server mute after login", "FTP_PORT", "mute", "", "", true, kTimedOut},
      {"login refused", "FTP_PORT", "user", "wrong", "", true, kLoginRefused},
      {"certificate not trusted", "FTPS_PORT", "user", "", "", false, kCertificateRejected},
      // Cuts the connection after 64 KB of the upload.
      {"connection dropped half-way", "FTP_PORT", "dropper", "", "big.bin", true, kConnectionDropped},
      {"file that does not exist", "FTP_PORT", "user", "", "missing.bin", true, kFtpLocalFileMissing},
  };
  constexpr int kTimeoutMillis = 1500;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string user = c.user_prefix + "-" + fresh_user();
    TempFolder local;
    local.write("big.bin", std::string(4 * 1024 * 1024, 'x'));
    FtpSession ftp;
    if (!c.trust_certificate) ftp.context.ca_file.clear();
    const auto start = Clock::now();
    const int connected = ftp.connect(c.listener, user, kTimeoutMillis, c.password);
    int result = connected;
    if (!c.file.empty()) {
      ASSERT_GE(connected, 0);
      result = ftp.put(local.path(), c.file);
    }
    EXPECT_EQ(result, c.code);
    // Each time-out can run once (connect, then the silence in a command) plus a margin.
    EXPECT_LT(seconds_since(start), 2 * kTimeoutMillis / 1000.0 + 2);
    std::string text;
    ftp.state.XFCE32LIB->fceErrorText(0, result, text, 200);
    EXPECT_EQ(text.find(ftp_servers().password()), std::string::npos) << text;
    if (!c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ftp_servers().root()) / user / c.file));
    }
  }
}

TEST(FtpEngine, StopRequestEndsTheWaitWithinASecond) {
  // While connecting to a server that never answers (a 30 s time-out) ...
  {
    FtpSession ftp;
    const auto start = Clock::now();
    ftp.context.stop_requested = [&] { return seconds_since(start) > 0.3; };
    EXPECT_EQ(ftp.connect("FTP_SILENT_PORT", fresh_user(), 30000), kFtpAborted);
    EXPECT_LT(seconds_since(start), 1.3);
  }
  // ... and in the middle of an upload, which leaves no file under the final name.
  {
    const std::string user = fresh_user();
    TempFolder local;
    local.write("large.bin", std::string(64 * 1024 * 1024, 'y'));
    FtpSession ftp;
    ASSERT_GE(ftp.connect("FTP_PORT", user), 0);
    ftp.context.stop_requested = [&] { return ftp.pumps >= 1; };
    const auto start = Clock::now();
    EXPECT_EQ(ftp.put(local.path(), "large.bin"), kFtpAborted);
    EXPECT_LT(seconds_since(start), 1.0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ftp_servers().root()) / user / "large.bin"));
    // The engine is usable again: the next upload connects anew.
    ftp.context.stop_requested = {};
    local.write("small.bin", "hola");
    EXPECT_GE(ftp.put(local.path(), "small.bin"), 0);
    EXPECT_EQ(read_all(std::filesystem::path(ftp_servers().root()) / user / "small.bin"), "hola");
  }
}

TEST(FtpEngine, CallsWithoutTheEngineOrConnectionFailWithTheirCodes) {
  FtpEngineState state;
  FtpContext ftp{state, {}, {}, {}, {}, false, ""};
  EXPECT_EQ(FCECONNECT(ftp, 0, "127.0.0.1", "u", "p"), kEngineNotLoaded);
  EXPECT_EQ(FCEPUTFILE(ftp, 0, "x"), kEngineNotLoaded);

  std::string told;
  ftp.report = [&](const std::string& text) { told = text; };
  ftp.load_engine = [] { return std::unique_ptr<FceEngine>(); };
  EXPECT_FALSE(LOADFCE4C(ftp));
  EXPECT_EQ(told, "Could not load FCE32.DLL");

  ftp.load_engine = {};
  ASSERT_TRUE(LOADFCE4C(ftp));
  EXPECT_EQ(FCEPUTFILE(ftp, 0, "x"), kNotConnected);
  EXPECT_EQ(FCESETINTEGER(ftp, 1, kFceConnectMillis, 1), kBadChannel);
  EXPECT_EQ(FCESETMODE(ftp, 0, "X"), kBadArgument);
  EXPECT_EQ(FCESETLOCALDIR(ftp, 0, "/no/such/folder"), kFtpLocalFolderMissing);
  EXPECT_EQ(FCECONNECT(ftp, 0, "  ", "u", "p"), kBadArgument);
  FREEFCE4C(ftp);
  EXPECT_FALSE(state.XFCE32LIB);
}

}  // namespace
