// qvtable to-server and from-server: moving a hotel's tables between a folder and the database server.
#include <iostream>

#include "command.h"
#include "data/server/server_session.h"
#include "data/server/site_transfer.h"

namespace qvtable {
namespace {

// Returns nullptr after printing the reason, so callers only map a null session to kDataProblem.
std::unique_ptr<data::ServerSession> connect(const std::string& conninfo) {
  data::Result<std::unique_ptr<data::ServerSession>> session = data::ServerSession::connect(conninfo);
  if (!session) {
    fail(kDataProblem, "cannot connect to the database server: " + session.error().text);
    return nullptr;
  }
  return std::move(*session);
}

// Prints one line per moved table with its row and tag counts, then the number of tables followed
// by `where`.
void report(const std::vector<data::MovedTable>& moved, std::string_view where) {
  for (const data::MovedTable& table : moved) {
    std::cout << table.name << ": " << table.rows << " rows, " << table.tags << " tags\n";
  }
  std::cout << moved.size() << " tables " << where << '\n';
}

// Arguments are FOLDER then CONNINFO, and the process-wide page cache is handed to the copy.
int run_to_server(std::span<const std::string> arguments) {
  if (arguments.size() != 2) return usage_error(server_commands()[0]);
  auto session = connect(arguments[1]);
  if (!session) return kDataProblem;
  data::Result<std::vector<data::MovedTable>> moved =
      data::copy_folder_to_server(*session, arguments[0], tool_page_cache());
  if (!moved) return fail(kDataProblem, moved.error().text);
  report(*moved, "copied to the server");
  return kOk;
}

int run_from_server(std::span<const std::string> arguments) {
  if (arguments.size() != 2) return usage_error(server_commands()[1]);
  // The order is reversed here: CONNINFO comes first and the target FOLDER second, as the usage
  // text shows.
  auto session = connect(arguments[0]);
  if (!session) return kDataProblem;
  data::Result<std::vector<data::MovedTable>> moved =
      data::copy_folder_from_server(*session, arguments[1], tool_page_cache());
  if (!moved) return fail(kDataProblem, moved.error().text);
  report(*moved, "written to " + arguments[1]);
  return kOk;
}

}  // namespace

std::vector<Command> server_commands() {
  return {
      {"to-server", "FOLDER CONNINFO   (every table of FOLDER, e.g. a site's BASES/, onto the database server)",
       run_to_server},
      {"from-server", "CONNINFO FOLDER   (every table of the database server into FOLDER as DBF/CDX files)",
       run_from_server},
  };
}

}  // namespace qvtable
