#include "pg_server.h"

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

std::string PgServer::value(const std::string& key) const { return server_value(m_values, "pg.env", key); }

}  // namespace test_support
