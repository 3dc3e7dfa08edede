#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "data/message_box_sink.h"
#include "data/stop_request.h"

namespace data {

// The clock of the data layer's retry loops: how long a lock, append or open has been failing, and
// the wait between attempts. Tests hand in a clock that advances on wait() instead of sleeping.
class RetryClock {
 public:
  virtual ~RetryClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  // Waits `interval` without processing window messages, so no timer fires meanwhile.
  virtual void wait(std::chrono::milliseconds interval) = 0;

  // The program's stop request, asked before every further wait; null: the loops never stop early.
  StopRequest* stop() const { return m_stop; }
  void set_stop(StopRequest* stop) { m_stop = stop; }

 private:
  StopRequest* m_stop = nullptr;  // Not owned.
};

// Real time: steady_clock and a sleeping wait.
class SteadyRetryClock final : public RetryClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  void wait(std::chrono::milliseconds interval) override;
};

// The fixed figures every retry loop of the data layer shares.
inline constexpr std::chrono::milliseconds kRetryInterval{100};
inline constexpr std::chrono::milliseconds kQuietRetryTime{5000};
// How often a sink that answers at once (nobody reads the box) is told again about the same wait.
inline constexpr std::chrono::milliseconds kUnattendedNoticeInterval{60000};
inline constexpr std::string_view kAlertCaption = "Alerta";

// Whether a busy message comes before the wait of a failed attempt or after it.
enum class NoticeOrder { BeforeWait, AfterWait };

// Runs `attempt` until it returns true, waiting kRetryInterval after each failure. Once more than
// kQuietRetryTime has passed since the first attempt, every further failure also shows `notice()` with
// caption "Alerta" and waits for the operator. A sink that answers at once (an unattended program) is
// told once per wait and then every kUnattendedNoticeInterval while the wait lasts, instead of ten
// times a second. Never gives up on its own, so it returns only after a success; an exception from
// `attempt` ends the loop, and a stop request of `clock` ends it with StopRequested before the next
// wait. Can pump messages while a notice is shown.
void retry_until_done(RetryClock& clock, MessageBoxSink& messages, const std::function<bool()>& attempt,
                      const std::function<std::string()>& notice, NoticeOrder order = NoticeOrder::AfterWait);

}  // namespace data
