/*
 * Answers whether a stop was asked for by polling the watched descriptor without blocking, then
 * latching the answer.
 */
#include "data/stop_request.h"

#include <poll.h>

namespace data {

bool StopRequest::is_requested() {
  if (m_is_requested) return true;
  if (m_fd < 0) return false;
  pollfd watched{m_fd, POLLIN, 0};
  if (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0) m_is_requested = true;
  return m_is_requested;
}

}  // namespace data
