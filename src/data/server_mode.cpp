/*
 * Links a TableSession to the database server through thin wrappers over the server layer: probing
 * and diagnosing a connection string, connecting, and asking the server for its clock and for its
 * sessions and version.
 */
#include "data/server_mode.h"

#include "data/server/server_clock.h"
#include "data/server/server_session.h"

namespace data {

bool is_table_server_running(const std::string& conninfo) { return is_server_running(conninfo); }

std::string table_server_fault(const std::string& conninfo) { return why_server_unreachable(conninfo); }

Result<void> connect_table_server(TableSession& tables, const std::string& conninfo, long read_ahead) {
  Result<std::unique_ptr<ServerSession>> server = ServerSession::connect(conninfo);
  if (!server) return server.error();
  // A read_ahead of 0 or less keeps the session's default.
  if (read_ahead > 0) (*server)->set_read_ahead(static_cast<int>(read_ahead));
  // The session is handed over only after the connection succeeded, so a failure leaves `tables`
  // as it was.
  tables.set_server(std::move(*server));
  return {};
}

ServerClockQuery table_server_clock(TableSession& tables) {
  // Without a server, an empty query is returned.
  if (!tables.server()) return {};
  return server_clock_query(*tables.server());
}

Result<TableServerInfo> table_server_info(TableSession& tables) {
  if (!tables.server()) return Error{-1, "no database server"};
  Result<ServerInfo> info = server_info(*tables.server());
  if (!info) return info.error();
  return TableServerInfo{info->sessions, info->version};
}

}  // namespace data
