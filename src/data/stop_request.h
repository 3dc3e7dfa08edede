#pragma once

#include <chrono>
#include <exception>

namespace data {

// The operator's request that the program end (SIGTERM, SIGINT), as every wait of the program sees
// it: the retry loops of the data layer, the outbox dispatch and the transfers of the mail engine
// ask it before they wait again, so a stop is obeyed within one wait interval however long a lock
// is held or a server stays silent.
//
// The request is known in two ways: request() was called, or the watched descriptor (the one the
// program's signals arrive on) is readable. The descriptor is only polled, never read, so the message
// loop still takes the signal from it and ends the program in order.
// Not thread-safe beyond is_requested(), which a transfer callback may call on the same thread.
class StopRequest {
 public:
  // Watches `fd`, not owned; -1 watches nothing.
  void watch(int fd) { m_fd = fd; }
  void request() { m_is_requested = true; }
  // Whether a stop was asked for; once true it stays true.
  bool is_requested();

 private:
  int m_fd = -1;
  bool m_is_requested = false;
};

// Thrown by a wait that a stop request ended: the work in hand is dropped where it stands (a row
// being changed is left as it was) and the message loop ends the program. The error handler lets it
// pass without recording it, since nothing went wrong.
class StopRequested final : public std::exception {
 public:
  const char* what() const noexcept override { return "the program was asked to stop"; }
};

}  // namespace data
