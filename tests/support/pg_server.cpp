#include "pg_server.h"

#include <cstdlib>
#include <memory>

#include "running_servers.h"

namespace test_support {

const PgServer& PgServer::in(const std::string& folder, const std::string& script) {
  static std::unique_ptr<PgServer> server;
  if (server) return *server;
  server = std::make_unique<PgServer>();
  server->m_values = running_servers(folder, script, "pg.env", {"PG_PORT"});
  return *server;
}

std::string PgServer::conninfo_for(const std::string& name) const {
  const std::string command = "psql \"" + conninfo() + "\" -qAtc \"SELECT 1 FROM pg_database WHERE datname = '" + name +
                              "'\" | grep -q 1 || psql \"" + conninfo() + "\" -qc 'CREATE DATABASE " + name +
                              "' >/dev/null 2>&1";
  static_cast<void>(std::system(command.c_str()));
  std::string text = conninfo();
  const auto at = text.find("dbname=");
  const auto end = text.find(' ', at);
  return text.substr(0, at) + "dbname=" + name + (end == std::string::npos ? "" : text.substr(end));
}

std::string PgServer::value(const std::string& key) const { return server_value(m_values, "pg.env", key); }

}  // namespace test_support
