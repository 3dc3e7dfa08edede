/*
 * Starts the mail server. It parses the command line and checks the program folder, then either
 * prints the health status or hands control to shell::MAIN with the chosen display.
 */
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <vector>

#include "shell/main_entry.h"
#include "startup/command_line.h"
#include "startup/status_check.h"

int main(int argc, char** argv) {
  // argv[0] is skipped when present; argc 0 gives an empty list.
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const data::Result<startup::CommandLine> command_line = startup::parse_command_line(arguments);
  // Usage errors, --help and --version are answered as the command line always answered them.
  if (!command_line || command_line->is_help || command_line->is_version) {
    // run_command_line parses again and reaches the same verdict, so usage errors, --help and
    // --version keep a single wording.
    return startup::run_command_line(arguments, std::cout, std::cerr);
  }
  const std::filesystem::path folder =
      startup::choose_program_folder(*command_line, std::getenv("QUARVELT_HOME"), startup::executable_folder());
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::cerr << startup::kProgramName << ": the program folder " << folder.string() << " does not exist\n";
    return startup::kExitFailure;
  }
  if (command_line->is_status) {
    const data::WorkstationClock clock;
    // --status runs only after the folder check and uses the workstation clock.
    return startup::print_status(data::ProgramFolder(folder), std::time(nullptr), clock, std::cout);
  }
  std::cout << startup::version_line() << '\n' << "program folder: " << (folder / "").string() << std::endl;
  return shell::MAIN(folder, command_line->display, std::cerr);
}
