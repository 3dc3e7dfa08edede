#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// How severe a log line is; the numbers are the syslog priorities the journal reads.
enum class LogLevel { Error = 3, Warning = 4, Info = 6 };

// Where the lines go: a terminal or file (a timestamp and the level in words before each line), or
// the journal of the service manager, which stamps lines itself and reads the level from a "<N>"
// prefix.
enum class LogFormat { Plain, Journal };

// The journal's format when the service manager connected `fd` to the journal: $JOURNAL_STREAM
// ("device:inode") names that very descriptor. Plain otherwise, also when the variable was inherited
// by a program whose standard error now goes elsewhere.
LogFormat log_format_for(const char* journal_stream, int fd);

// "YYYY-MM-DD HH:MM:SS" of the workstation's local clock.
std::string local_timestamp();

// The log of the unattended server: one line per status line of the Notification Center, message box
// and error. Each line of a text with several lines is written as a line of its own. Passwords never
// appear: every text that `secrets` names (four characters or more, since a shorter one would blank
// ordinary words) is replaced by asterisks before a line is written. Not thread-safe.
class ServiceLog {
 public:
  ServiceLog(std::ostream& out, LogFormat format, std::function<std::string()> timestamp = local_timestamp);

  // The passwords to hide, asked at every line (the settings reload them every cycle).
  void set_secrets(std::function<std::vector<std::string>()> secrets) { m_secrets = std::move(secrets); }
  void write(LogLevel level, std::string_view text);

  // The level of a status line of the Center: its error fields and error texts are warnings.
  static LogLevel level_of_status(std::string_view line);

 private:
  std::string masked(std::string_view text) const;

  std::ostream& m_out;
  LogFormat m_format;
  std::function<std::string()> m_timestamp;
  std::function<std::vector<std::string>()> m_secrets;
};

}  // namespace shell
