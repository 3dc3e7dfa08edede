#include "ftp_server.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "running_servers.h"

namespace test_support {

const FtpServers& FtpServers::in(const std::string& folder, const std::string& script) {
  static std::unique_ptr<FtpServers> servers;
  if (servers) return *servers;
  servers = std::make_unique<FtpServers>();
  servers->m_values = running_servers(folder, script, "ftp.env", {"FTP_PORT", "FTPS_PORT"});
  return *servers;
}

std::string FtpServers::upload_log() const {
  std::ifstream in(value("FTP_UPLOAD_LOG"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FtpServers::value(const std::string& key) const { return server_value(m_values, "ftp.env", key); }

}  // namespace test_support
