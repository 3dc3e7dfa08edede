// qvtable: inspect and change the suite's tables from the command line.
#include <iostream>

#include "command.h"
#include "base/runtime_error.h"

namespace {

// Collects every group's commands into one list in a fixed group order. The lookup in main takes
// the first entry whose name matches, so a duplicate name in a later group is never reached.
std::vector<qvtable::Command> all_commands() {
  std::vector<qvtable::Command> commands;
  for (auto group : {qvtable::table_commands, qvtable::record_commands, qvtable::index_commands,
                     qvtable::site_commands, qvtable::server_commands}) {
    for (const qvtable::Command& command : group()) commands.push_back(command);
  }
  return commands;
}

// Lists each command's name and usage on standard error and returns kUsage, so callers can return
// it directly as the exit code.
int print_usage(const std::vector<qvtable::Command>& commands) {
  std::cerr << "usage:\n";
  for (const qvtable::Command& command : commands) {
    std::cerr << "  qvtable " << command.name << ' ' << command.usage << '\n';
  }
  return qvtable::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<qvtable::Command> commands = all_commands();
  if (argc < 2) {
    qvtable::fail(qvtable::kUsage, "missing subcommand");
    return print_usage(commands);
  }
  const std::string_view name = argv[1];
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  for (const qvtable::Command& command : commands) {
    if (command.name != name) continue;
    // A data error thrown by a command becomes a printed message and kDataProblem instead of
    // ending the process.
    try {
      return command.run(arguments);
    } catch (const data::RuntimeError& error) {
      return qvtable::fail(qvtable::kDataProblem, error.what());
    }
  }
  // Checked only after no command matched, so help gets exit code kOk rather than the kUsage an
  // unknown name gets.
  if (name == "--help" || name == "help") {
    print_usage(commands);
    return qvtable::kOk;
  }
  qvtable::fail(qvtable::kUsage, "unknown subcommand " + std::string(name));
  return print_usage(commands);
}
