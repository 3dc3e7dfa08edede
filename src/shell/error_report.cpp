/*
 * Builds the texts of an error report. stamp_now adds this computer's name and login name to the
 * given date and time; build_report turns the stamp and the trimmed error line into a header, then
 * appends the trace after one CR LF for the details and after two for the mail body.
 */
#include "shell/error_report.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/text.h"

namespace shell {
namespace {

std::string login_name() {
  // The effective user's password entry comes first, USER from the environment second, and an
  // empty name when neither is found.
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return entry->pw_name;
  if (const char* user = std::getenv("USER")) return user;
  return "";
}

std::string computer_name() {
  std::array<char, 256> name{};
  // One byte is held back so the zero-filled buffer stays terminated even if the name is
  // truncated.
  if (::gethostname(name.data(), name.size() - 1) != 0) return "";
  return name.data();
}

}  // namespace

ReportStamp stamp_now(std::string_view EXT_MODULO, const data::Date& date, std::string_view time) {
  return ReportStamp{std::string(EXT_MODULO), date, std::string(time), computer_name(), login_name()};
}

ErrorReport build_report(const ReportStamp& stamp, std::string_view error_line, std::string_view trace) {
  ErrorReport report;
  report.line = std::string(error_line);
  report.header = "Módulo  : " + stamp.EXT_MODULO + "\r\n" + "Fecha/H.: " + data::DTOC(stamp.date) + " " +
                  stamp.time + "\r\n" + "Computer: " + stamp.computer + "\r\n" + "V32 WinUser : " + stamp.user +
                  "\r\n" + data::ALLTRIM(error_line);
  report.details = report.header + "\r\n" + std::string(trace);
  report.body = report.header + "\r\n\r\n" + std::string(trace);
  return report;
}

std::string error_subject(std::string_view XEMAIL_ID) { return "Error: " + std::string(XEMAIL_ID); }

}  // namespace shell
