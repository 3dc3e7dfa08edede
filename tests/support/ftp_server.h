#pragma once

#include <map>
#include <string>

namespace test_support {

// The local FTP servers of tests/support/ftp_server.py on free ports of 127.0.0.1: plain FTP,
// FTPS offered, FTPS required, and a port that never greets. Every user name logs in with
// password(); a user's files land in root()/<user>/, so each test uses a user of its own.
class FtpServers {
 public:
  // The servers described by `folder`/ftp.env. Under CTest a fixture test started them; when
  // they are not running (a test program started by hand) they are started here with `script`
  // and stopped when the program ends.
  static const FtpServers& in(const std::string& folder, const std::string& script);

  std::string host() const { return value("FTP_HOST"); }
  int port(const std::string& name) const { return std::stoi(value(name)); }  // "FTP_PORT", "FTPS_PORT", …
  // "127.0.0.1:<port>" of the named listener, as a site's F_FRM->FTP_HOST would hold it.
  std::string address(const std::string& name) const { return host() + ":" + value(name); }
  std::string password() const { return value("FTP_PASSWORD"); }
  std::string ca_file() const { return value("FTP_CA_FILE"); }
  std::string root() const { return value("FTP_ROOT"); }
  // The lines "<user> <path> tls=<0|1>" of every finished upload.
  std::string upload_log() const;
  std::string value(const std::string& key) const;

 private:
  std::map<std::string, std::string> m_values;
};

}  // namespace test_support
