/*
 * Runs a failing operation again after each wait until it succeeds, telling the operator once the
 * quiet time has passed and checking the stop request around every wait.
 */
#include "data/wtable_retry.h"

#include <optional>
#include <thread>

namespace data {

void SteadyRetryClock::wait(std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); }

void retry_until_done(RetryClock& clock, MessageBoxSink& messages, const std::function<bool()>& attempt,
                      const std::function<std::string()>& notice, NoticeOrder order) {
  const auto start = clock.now();
  std::optional<std::chrono::steady_clock::time_point> last_notice;
  const auto tell = [&] {
    if (messages.answers_at_once()) {
      const auto now = clock.now();
      // Only a sink that answers at once is throttled; a real box blocks until the operator
      // answers.
      if (last_notice && now - *last_notice < kUnattendedNoticeInterval) return;
      last_notice = now;
    }
    messages.MESSAGE_BOX(notice(), kAlertCaption, MB_OK);
  };
  const auto check_stop = [&] {
    if (clock.stop() && clock.stop()->is_requested()) throw StopRequested();
  };
  while (!attempt()) {
    check_stop();
    // The comparison is strict. With a clock that only advances in wait(), the 50th wait reaches
    // exactly 5000 ms, so in AfterWait order the first notice follows the 51st wait.
    if (order == NoticeOrder::BeforeWait && clock.now() - start > kQuietRetryTime) tell();
    check_stop();
    clock.wait(kRetryInterval);
    check_stop();
    if (order == NoticeOrder::AfterWait && clock.now() - start > kQuietRetryTime) tell();
  }
}

}  // namespace data
