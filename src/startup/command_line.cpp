/*
 * Turns the program's arguments into a CommandLine, settles the program folder from it and answers
 * the requests that end the run at once. parse_command_line only reads the arguments.
 * choose_program_folder and executable_folder pick and normalise the folder. run_command_line
 * chains these three, reports each failure as one line on the error stream, and writes the chosen
 * folder into the shared settings (program_folder and PATH). What it returns is always one of
 * kExitOk, kExitFailure or kExitUsage.
 */
#include "startup/command_line.h"

#include <cstdlib>
#include <system_error>

#include "startup/settings.h"

namespace startup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVersion = QV_VERSION;  // The project version, given by the build.

// Every usage failure carries kExitUsage and starts with the program name, e.g.
// "quarvelt-mailserver: --dir needs a folder (try --help)".
data::Unexpected usage_error(std::string text) {
  return data::unexpected(kExitUsage, std::string(kProgramName) + ": " + std::move(text) + " (try --help)");
}

}  // namespace

data::Result<CommandLine> parse_command_line(std::span<const std::string_view> arguments) {
  CommandLine result;
  bool is_gui = false;
  bool is_headless = false;
  // Options may come in any order and a later --dir replaces an earlier one. --help and --version
  // only set flags, so a bad argument after --help still fails the parse.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--dir") {
      // The folder is the next argument, consumed by ++i; a trailing --dir or an empty next
      // argument fails instead of taking nothing.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) return usage_error("--dir needs a folder");
      result.dir = fs::path(arguments[++i]);
    } else if (argument.starts_with("--dir=")) {
      // substr(6) skips the six characters of "--dir=", so "--dir=/srv/q" gives "/srv/q".
      const std::string_view folder = argument.substr(6);
      if (folder.empty()) return usage_error("--dir needs a folder");
      result.dir = fs::path(folder);
    } else if (argument == "--gui") {
      is_gui = true;
    } else if (argument == "--headless") {
      is_headless = true;
    } else if (argument == "--help" || argument == "-h") {
      result.is_help = true;
    } else if (argument == "--version") {
      result.is_version = true;
    } else if (argument == "--status") {
      result.is_status = true;
    } else if (argument.starts_with("-")) {
      return usage_error("unknown option '" + std::string(argument) + "'");
    } else {
      return usage_error("unexpected argument '" + std::string(argument) + "'");
    }
  }
  // Both display switches are collected first so the conflict is caught in either order; giving
  // neither leaves Automatic.
  if (is_gui && is_headless) return usage_error("--gui and --headless exclude each other");
  result.display = is_gui        ? DisplayChoice::Gui
                   : is_headless ? DisplayChoice::Headless
                                 : DisplayChoice::Automatic;
  return result;
}

fs::path choose_program_folder(const CommandLine& command_line, const char* home_variable,
                               const fs::path& executable_folder) {
  // Precedence is --dir, then a non-empty home variable, then the executable's folder.
  fs::path folder = command_line.dir                          ? *command_line.dir
                    : home_variable && *home_variable != '\0' ? fs::path(home_variable)
                                                              : executable_folder;
  std::error_code ec;
  // When absolute fails, the folder is returned as given; otherwise lexically_normal drops "." and
  // ".." parts without touching the disk.
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) return folder;
  return absolute.lexically_normal();
}

fs::path executable_folder() {
  std::error_code ec;
  // /proc/self/exe is the Linux link to the running binary. If it cannot be read, the current
  // directory is used, which is an empty path when that also fails.
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec || executable.empty()) return fs::current_path(ec);
  return executable.parent_path();
}

std::string version_line() { return std::string(kProgramName) + " " + std::string(kVersion); }

std::string usage_text() {
  return "Usage: " + std::string(kProgramName) +
         " [--dir DIR] [--gui | --headless] [--status]\n"
         "\n"
         "Runs the QUARVELT mail server on a program folder (BASES/, HTML/, MAIL/, HBEAT/, ...).\n"
         "\n"
         "  --dir DIR     the program folder; without it $QUARVELT_HOME, else the executable's folder\n"
         "  --gui         show the windows on the desktop\n"
         "  --headless    run without a display; status lines go to standard error\n"
         "  --status      print the health of the server running on the folder and exit:\n"
         "                0 when it is healthy, 1 when not (stale, failing, queue growing)\n"
         "  --help        show this text and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when the program folder is missing or start-up fails,\n"
         "2 when the command line cannot be understood.\n";
}

int run_command_line(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
  const data::Result<CommandLine> command_line = parse_command_line(arguments);
  if (!command_line) {
    err << command_line.error().text << '\n';
    return kExitUsage;
  }
  // --help wins over --version when both are given, and neither of them looks at the folder.
  if (command_line->is_help) {
    out << usage_text();
    return kExitOk;
  }
  if (command_line->is_version) {
    out << version_line() << '\n';
    return kExitOk;
  }
  const fs::path folder =
      choose_program_folder(*command_line, std::getenv("QUARVELT_HOME"), executable_folder());
  std::error_code ec;
  // A missing folder, or one that cannot be checked, ends with kExitFailure before the settings
  // are touched.
  if (!fs::is_directory(folder, ec)) {
    err << kProgramName << ": the program folder " << folder.string() << " does not exist\n";
    return kExitFailure;
  }
  Settings& s = settings();
  s.program_folder = data::ProgramFolder(folder);
  // Appending an empty part gives PATH a trailing separator, e.g. /srv/q becomes "/srv/q/".
  s.PATH = (folder / "").string();
  out << version_line() << '\n' << "program folder: " << s.PATH << '\n';
  return kExitOk;
}

}  // namespace startup
