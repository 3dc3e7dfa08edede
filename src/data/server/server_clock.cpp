/*
 * Reads the server's clock and details through the shared session: server_clock_query returns a
 * closure that asks now() for the date, time and milliseconds since midnight, and server_info
 * counts this database's sessions.
 */
#include "data/server/server_clock.h"

#include <cstdlib>

namespace data {

ServerClockQuery server_clock_query(ServerSession& session) {
  return [&session]() -> std::optional<ServerClockAnswer> {
    Result<PgRows> now = session.connection().run_prepared(
        "qv_clock",
        "SELECT to_char(now(), 'DD/MM/YY'), to_char(now(), 'HH24:MI:SS'), "
        "(extract(epoch FROM now() - date_trunc('day', now())) * 1000)::bigint",
        {});
    // A failed query or an unexpected row count gives nullopt, so the caller's own clock is used.
    if (!now || now->rows() != 1) return std::nullopt;
    return ServerClockAnswer{std::string(now->text(0, 0)), std::string(now->text(0, 1)),
                             std::strtod(std::string(now->text(0, 2)).c_str(), nullptr)};
  };
}

Result<ServerInfo> server_info(ServerSession& session) {
  Result<PgRows> count = session.connection().run(
      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()");
  if (!count) return count.error();
  return ServerInfo{session.connection().server_version(), std::strtol(std::string(count->text(0, 0)).c_str(), nullptr, 10)};
}

}  // namespace data
