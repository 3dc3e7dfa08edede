// The program's stop reaches a transfer that waits on a silent server: it ends at once instead of
// at its time-out, so SIGTERM is obeyed while the mail server is slow.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "transport/engine_codes.h"
#include "transport/mail_operations.h"

namespace transport {
namespace {

using namespace std::chrono_literals;

// A port on 127.0.0.1 whose connections are accepted by the system and never greeted.
class SilentServer {
 public:
  SilentServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(m_fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(m_fd); }
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

TEST(MailStop, AStopEndsAWaitForASilentServerAtOnce) {
  const SilentServer server;
  MailAccount account;
  account.XEMAILHOST = "127.0.0.1";
  account.XEMAILADDR = "notifica@hotel.test";
  account.XEMAIL_SMTP_PORT = server.port();
  account.connect_seconds = 20;
  int asked = 0;
  account.should_stop = [&asked] { return ++asked > 3; };  // Asked for a stop while it waits.
  MailEngineState engine;
  MailContext mail{engine, account, "/nonexistent", {}, {}};
  const auto started = std::chrono::steady_clock::now();
  const int code = CONNECTSEE(mail, true, true);
  EXPECT_LT(code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // Not the 20-second time-out.
  EXPECT_GT(asked, 3);
  EXPECT_TRUE(engine.XSEECONNECTED.is_empty());
}

}  // namespace
}  // namespace transport
