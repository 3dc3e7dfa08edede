#pragma once

#include <string>

#include "base/result.h"
#include "data/clock.h"
#include "data/wtable_session.h"

namespace data {

// Server mode as start-up and the information box see it: the suite's tables on the database server
// that a libpq connection string names, the server's clock and what the server says of itself.

// Whether a database server answers at `conninfo` (whatever it then says of the user or database).
bool is_table_server_running(const std::string& conninfo);
// libpq's reason why nothing answers at `conninfo`.
std::string table_server_fault(const std::string& conninfo);

// Connects `tables` to the server, so that tables of the "ADSCDX" driver open there, reading up to
// `read_ahead` rows per query (0 keeps the default). Fails with libpq's message, leaving `tables` as
// it was.
Result<void> connect_table_server(TableSession& tables, const std::string& conninfo, long read_ahead);

// The server's clock (now()) while `tables` has a server; an empty query otherwise.
// Requires: `tables` outlives the query.
ServerClockQuery table_server_clock(TableSession& tables);

// Sessions on the database and the server's version, for the information box.
struct TableServerInfo {
  long sessions = 0;
  std::string version;
};
Result<TableServerInfo> table_server_info(TableSession& tables);

}  // namespace data
