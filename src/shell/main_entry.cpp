#include "shell/main_entry.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "base/text.h"
#include "data/program_folder.h"
#include "shell/app_application.h"
#include "shell/error_handler.h"
#include "shell/main_resources.h"
#include "shell/main_signal_watch.h"
#include "shell/service_log.h"
#include "shell/service_notify.h"
#include "startup/config_files.h"
#include "ui/platform/clock.h"
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/window_system.h"
#if QV_HAVE_QT
#include "ui/platform/qt/qt_backend_factory.h"
#include "ui/platform/qt/qt_print_support.h"
#endif

namespace shell {

using namespace ui::platform;

namespace {

// The desktop (Qt) when it is asked for with --gui or a display is there; null to run headless, as
// the program also does, saying why, when --gui was asked and no desktop could be opened.
std::unique_ptr<DisplayBackend> open_desktop(startup::DisplayChoice display, Clock& clock, ServiceLog& log) {
#if QV_HAVE_QT
  if (display == startup::DisplayChoice::Headless) return nullptr;
  if (display == startup::DisplayChoice::Automatic && !display_available()) return nullptr;
  static int argc = 1;
  static char name[] = "quarvelt-mailserver";
  static char* argv[] = {name, nullptr};
  std::string error;
  std::unique_ptr<DisplayBackend> desktop = make_qt_backend(clock, argc, argv, error);
  if (!desktop) {
    log.write(LogLevel::Warning,
              std::string(startup::kProgramName) + ": cannot open the desktop: " + error + "; running headless");
  }
  return desktop;
#else
  (void)clock;
  if (display == startup::DisplayChoice::Gui) {
    log.write(LogLevel::Warning,
              std::string(startup::kProgramName) + ": this build has no desktop display back end; running headless");
  }
  return nullptr;
#endif
}

}  // namespace

int MAIN(const std::filesystem::path& program_folder, startup::DisplayChoice display, std::ostream& err) {
  // Before anything else, so that no thread started later can take the signals.
  SignalWatch signals;
  SteadyClock clock;
  // Under systemd the journal stamps the lines itself and reads their level from a prefix.
  ServiceLog log(err, log_format_for(std::getenv("JOURNAL_STREAM"), STDERR_FILENO));
  const auto info = [&log](std::string_view line) { log.write(LogLevel::Info, line); };
  const auto error = [&log](std::string_view line) { log.write(LogLevel::Error, line); };
  const std::string program(startup::kProgramName);
  const std::unique_ptr<DisplayBackend> desktop = open_desktop(display, clock, log);
  // Headless message boxes (a busy table, a question nobody can answer) are warnings.
  HeadlessBackend headless(clock, [&log](std::string_view line) { log.write(LogLevel::Warning, line); });
  SignalWakingBackend headless_backend(headless, clock, signals);
  WindowSystem windows(clock, desktop ? *desktop : static_cast<DisplayBackend&>(headless_backend));
  if (const std::filesystem::path resources = default_resource_folder(); !resources.empty()) {
    std::ostringstream problems;
    load_resources(windows, resources, problems);
    if (!problems.str().empty()) error(problems.str());
  } else {
    error(program + ": the resource scripts (frame.rc) were not found; set QV_RESOURCE_DIR");
  }

  std::error_code ec;
  if (!std::filesystem::is_directory(data::find_case_insensitive(program_folder, "BASES"), ec)) {
    error(program + ": start-up failed: " + program_folder.string() +
          " is not a program folder of the suite (it has no BASES folder)");
    return startup::kExitFailure;
  }

  Application application(windows, program_folder);
  log.set_secrets([&application] {
    const startup::Settings& s = startup::settings();
    return std::vector<std::string>{data::ALLTRIM(s.XEMAIL_AP), data::ALLTRIM(application.mail_account().XEMAIL_AP)};
  });
  if (!desktop) {
    application.set_status_echo([&log](std::string_view line) { log.write(ServiceLog::level_of_status(line), line); });
    application.run_unattended(error);
  }
  ServiceNotifier service_manager;
  application.set_on_cycle_done([&service_manager](const data::HealthRecord& health) {
    service_manager.cycle_done("outbox waiting: " + std::to_string(health.outbox_depth) +
                               (health.last_error.empty() || health.failed_cycles == 0 ? std::string()
                                                                                        : "; " + health.last_error));
  });
  // From here every run-time error goes to the error handler: ERROR row, mail, and (unattended) the
  // program goes on where it can.
  const Attendance attendance = desktop ? Attendance::Attended : Attendance::Unattended;
  const std::unique_ptr<ErrorSystem> errors = ERRORSYS(ErrorSystemContext{
      windows, startup::settings(), application.tables(), attendance,
      [&application] { return application.mail_account(); }, {}, error, &application.mail_engine()});
  if (run_guarded(*errors, [&application] { return application.start() ? 1 : 0; }) != 1) {
    error(program + ": start-up failed: the main frame could not be created");
    return startup::kExitFailure;
  }
  const MessageId exit_request = application.frame().operator_exit_message();
  const Handle frame = application.frame().hwnd;
  // Every wait of the program polls the signal descriptor too, so a stop is obeyed inside a long
  // wait (a locked row, a silent server) and nothing more is sent once it was asked for.
  application.stop_request().watch(signals.fd());
  const auto on_signal = [&windows, &application, frame, exit_request](int) {
    application.stop_request().request();
    windows.POSTMESSAGE(frame, exit_request);
  };
  headless_backend.set_on_signal(on_signal);
#if QV_HAVE_QT
  // Reports print through Qt on the desktop and, headless, to PDF files on Qt's offscreen platform.
  install_qt_print_support();
  if (desktop) {
    wake_on_descriptor(*desktop, signals.fd(), [&signals, on_signal] {
      while (const auto signal = signals.take()) on_signal(*signal);
    });
  }
#endif
  for (const std::string& notice :
       startup::mail_tls_notices(startup::settings().program_folder, startup::settings().mail_tls)) {
    log.write(LogLevel::Warning, notice);
  }
  info("MailServer Quarvelt: running on " + program_folder.string());
  // The frame's exit status: 0 after an orderly end, 1 when the Center could not open unattended.
  const int status = static_cast<int>(
      run_guarded(*errors, [&application] { return static_cast<std::int64_t>(application.run()); }));
  service_manager.stopping();
  info("MailServer Quarvelt: ended with status " + std::to_string(status));
  return status;
}

}  // namespace shell
