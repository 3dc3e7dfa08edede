#include "mail_servers.h"

#include <memory>

#include "running_servers.h"

namespace test_support {

const MailServers& MailServers::in(const std::string& folder, const std::string& script) {
  static std::unique_ptr<MailServers> servers;
  if (servers) return *servers;
  servers = std::make_unique<MailServers>();
  servers->m_values = running_servers(folder, script, "servers.env", {"IMAP_PORT", "SMTP_PORT"});
  return *servers;
}

std::string MailServers::value(const std::string& key) const { return server_value(m_values, "servers.env", key); }

}  // namespace test_support
