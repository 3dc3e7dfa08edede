/*
 * Formats and writes the service's log lines. log_format_for decides once, from the environment
 * and standard error, whether lines go to the journal or carry a timestamp. Each ServiceLog::write
 * then masks the current secrets, splits the text at line breaks and writes every piece with its
 * level in the chosen form.
 */
#include "shell/service_log.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

namespace shell {

namespace {

constexpr std::size_t kShortestSecret = 4;

std::string_view level_word(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: break;
  }
  return "info";
}

}  // namespace

LogFormat log_format_for(const char* journal_stream, int fd) {
  if (!journal_stream || !*journal_stream) return LogFormat::Plain;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  // Both numbers must parse; a value such as "12" without the colon gives Plain.
  if (std::sscanf(journal_stream, "%llu:%llu", &device, &inode) != 2) return LogFormat::Plain;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return LogFormat::Plain;
  const bool is_journal = static_cast<unsigned long long>(info.st_dev) == device &&
                          static_cast<unsigned long long>(info.st_ino) == inode;
  return is_journal ? LogFormat::Journal : LogFormat::Plain;
}

std::string local_timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

ServiceLog::ServiceLog(std::ostream& out, LogFormat format, std::function<std::string()> timestamp)
    : m_out(out), m_format(format), m_timestamp(std::move(timestamp)) {}

LogLevel ServiceLog::level_of_status(std::string_view line) {
  for (const std::string_view mark : {"Ultimo Error Code registrado:", "Fecha/Hora:", "Status: Error"}) {
    if (line.starts_with(mark)) return LogLevel::Warning;
  }
  return LogLevel::Info;
}

std::string ServiceLog::masked(std::string_view text) const {
  std::string result(text);
  if (!m_secrets) return result;
  for (const std::string& secret : m_secrets()) {
    // A secret shorter than kShortestSecret is skipped, so a three-letter password stays visible.
    if (secret.size() < kShortestSecret) continue;
    // The search resumes after the eight inserted asterisks, so the mask just written is not
    // searched again.
    for (std::size_t at = result.find(secret); at != std::string::npos; at = result.find(secret, at + 8)) {
      result.replace(at, secret.size(), "********");
    }
  }
  return result;
}

void ServiceLog::write(LogLevel level, std::string_view text) {
  const std::string clean = masked(text);
  std::string_view rest = clean;
  // One stamp serves all the lines of a call.
  const std::string stamp = m_format == LogFormat::Plain ? m_timestamp() : std::string();
  // Because this is a do-while, an empty text still writes one empty line, while "a\n" writes only
  // "a".
  do {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (m_format == LogFormat::Journal) {
      // Warning, for example, is written as "<4>" followed by the line.
      m_out << '<' << static_cast<int>(level) << '>' << line << '\n';
    } else {
      m_out << stamp << ' ' << level_word(level) << ": " << line << '\n';
    }
  } while (!rest.empty());
  m_out.flush();
}

}  // namespace shell
