/*
 * Tells systemd through sd_notify that the service is ready after its first cycle, alive after
 * every later cycle, and stopping.
 */
#include "shell/service_notify.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace shell {

void ServiceNotifier::cycle_done(std::string_view status) {
  std::string message = m_is_ready ? "WATCHDOG=1" : "READY=1\nWATCHDOG=1";
  m_is_ready = true;
  if (!status.empty()) message += "\nSTATUS=" + std::string(status);
  sd_notify(0, message.c_str());
}

void ServiceNotifier::stopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace shell
