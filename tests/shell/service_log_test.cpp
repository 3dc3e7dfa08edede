/*
 * Checks ServiceLog, which writes each line of a text to a stream. Lines are either stamped with
 * time and level or prefixed with a journal priority, and configured secrets are masked. Writes go
 * to an ostringstream and the time comes from an injected function, so the output can be compared
 * exactly. The free function log_format_for picks the format by comparing a device:inode text with
 * the descriptor's own, and level_of_status maps status lines to levels.
 */
#include "shell/service_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>

namespace shell {
namespace {

TEST(ServiceLog, StampsPlainLinesAndPrefixesJournalLinesWithTheirPriority) {
  struct Case {
    LogFormat format;
    LogLevel level;
    std::string text;
    std::string written;
  };
  // Journal priorities use syslog numbering: 4 for a warning and 3 for an error. In plain format a
  // CRLF pair splits the text, and each piece is stamped.
  const Case kCases[] = {
      {LogFormat::Plain, LogLevel::Info, "Pendientes: 4", "2026-12-13 05:30:00 info: Pendientes: 4\n"},
      {LogFormat::Plain, LogLevel::Error, "a\r\nb", "2026-12-13 05:30:00 error: a\n2026-12-13 05:30:00 error: b\n"},
      {LogFormat::Journal, LogLevel::Warning, "Alerta: El dato se encuentra bloqueado: E_MSGS",
       "<4>Alerta: El dato se encuentra bloqueado: E_MSGS\n"},
      // Every line of a call trace carries the priority, or the journal would file it as info.
      {LogFormat::Journal, LogLevel::Error, "Error DBFCDX/1001\nCalled from X(1)", "<3>Error DBFCDX/1001\n<3>Called from X(1)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::ostringstream out;
    // The injected clock makes every stamp the same text.
    ServiceLog log(out, c.format, [] { return std::string("2026-12-13 05:30:00"); });
    log.write(c.level, c.text);
    EXPECT_EQ(out.str(), c.written);
  }
}

TEST(ServiceLog, NeverWritesAPassword) {
  std::ostringstream out;
  ServiceLog log(out, LogFormat::Journal);
  // Each occurrence of the long entry becomes eight asterisks, whatever its length. The empty
  // entry and the two-letter one mask nothing, so the trailing "ab" stays.
  log.set_secrets([] { return std::vector<std::string>{"s3cr3t-pw", "", "ab"}; });
  log.write(LogLevel::Error, "login refused for notifica/s3cr3t-pw (s3cr3t-pw) at 10:00 ab");
  // Short texts are left alone: hiding them would blank ordinary words.
  EXPECT_EQ(out.str(), "<3>login refused for notifica/******** (********) at 10:00 ab\n");
}

TEST(ServiceLog, UsesTheJournalFormatOnlyForTheDescriptorTheServiceManagerNamed) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  // Built from fstat of the same descriptor, so it matches; "other" differs only in the inode.
  const std::string mine = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  const std::string other = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino + 1);
  EXPECT_EQ(log_format_for(mine.c_str(), fd), LogFormat::Journal);
  EXPECT_EQ(log_format_for(other.c_str(), fd), LogFormat::Plain);  // Inherited, but stderr went elsewhere.
  // No text, or text not in device:inode form, gives Plain.
  EXPECT_EQ(log_format_for(nullptr, fd), LogFormat::Plain);
  EXPECT_EQ(log_format_for("junk", fd), LogFormat::Plain);
  std::fclose(file);
}

// Status lines reporting an error are classed as warnings, while the idle status stays info.
TEST(ServiceLog, ErrorFieldsOfTheCenterAreWarnings) {
  EXPECT_EQ(ServiceLog::level_of_status("Ultimo Error Code registrado:        -11"), LogLevel::Warning);
  EXPECT_EQ(ServiceLog::level_of_status("Status: Error conectando SMTP!: host a@b"), LogLevel::Warning);
  EXPECT_EQ(ServiceLog::level_of_status("Status: Idle..."), LogLevel::Info);
}

}  // namespace
}  // namespace shell
