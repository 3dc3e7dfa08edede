#pragma once

#include <string>

#include "base/result.h"
#include "data/clock.h"
#include "data/server/server_session.h"

namespace data {

// The server's clock for XDATE, XTIME, GET_SERVERDATE and GET_SERVERTIME: the server's now(), so
// every workstation stamps rows with the same time. The query answers nothing while the server
// cannot be reached, and the workstation's clock stands in.
// Requires: `session` outlives the query.
ServerClockQuery server_clock_query(ServerSession& session);

// What the information box shows of the server.
struct ServerInfo {
  std::string version;  // "15.18"
  long sessions = 0;    // Connections to this database, ours included.
};
Result<ServerInfo> server_info(ServerSession& session);

}  // namespace data
