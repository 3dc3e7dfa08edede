#pragma once

#include <string_view>

namespace shell {

// What the program tells the service manager (systemd, Type=notify): that it is ready once its first
// cycle ran, that it is alive after every cycle (the watchdog), and that it is stopping. Without a
// service manager ($NOTIFY_SOCKET unset) every call does nothing.
class ServiceNotifier {
 public:
  // After each cycle: READY=1 the first time, then WATCHDOG=1 with `status` as the unit's status.
  void cycle_done(std::string_view status);
  void stopping();

 private:
  bool m_is_ready = false;
};

}  // namespace shell
