// The data layer's retry loop as an unattended program meets it: how often a long wait is told,
// and how the operator's stop ends a wait.
#include "data/wtable_retry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "data/stop_request.h"
#include "data/wtable_test_support.h"

namespace data {
namespace {

using std::chrono::milliseconds;

// A sink nobody reads: it answers at once, as the headless program's message boxes do.
class UnattendedSink final : public MessageBoxSink {
 public:
  explicit UnattendedSink(const testing::ManualRetryClock& clock) : m_clock(clock) {}
  int MESSAGE_BOX(std::string_view, std::string_view, int flags) override {
    moments.push_back(m_clock.elapsed());
    return default_button(flags);
  }
  bool answers_at_once() const override { return true; }
  std::vector<milliseconds> moments;

 private:
  const testing::ManualRetryClock& m_clock;
};

TEST(RetryUntilDone, AnUnattendedWaitIsToldOnceAndThenEveryMinute) {
  struct Case {
    NoticeOrder order;
    milliseconds held;
    std::vector<milliseconds> told;
  };
  const Case kCases[] = {
      // Under five seconds nobody is told.
      {NoticeOrder::AfterWait, milliseconds{4900}, {}},
      // Once when the wait passes five seconds, then once a minute, not after every attempt.
      {NoticeOrder::AfterWait, milliseconds{130'000},
       {milliseconds{5100}, milliseconds{65'100}, milliseconds{125'100}}},
      {NoticeOrder::BeforeWait, milliseconds{70'000}, {milliseconds{5100}, milliseconds{65'100}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.held.count());
    testing::ManualRetryClock clock;
    UnattendedSink sink(clock);
    retry_until_done(
        clock, sink, [&] { return clock.elapsed() >= c.held; }, [] { return "busy"; }, c.order);
    EXPECT_EQ(sink.moments, c.told);
  }
}

TEST(RetryUntilDone, AStopRequestEndsTheWaitBeforeTheNextAttempt) {
  testing::ManualRetryClock clock;
  testing::RecordingMessageBoxSink sink(&clock);
  StopRequest stop;
  clock.set_stop(&stop);
  clock.on_wait = [&](milliseconds elapsed) {
    if (elapsed == milliseconds{1000}) stop.request();
  };
  int attempts = 0;
  EXPECT_THROW(retry_until_done(
                   clock, sink, [&] { return ++attempts, false; }, [] { return "busy"; }),
               StopRequested);
  EXPECT_EQ(clock.elapsed(), milliseconds{1000});
  EXPECT_EQ(attempts, 10);
}

// The program's signals arrive on a descriptor that the message loop reads later; the stop request
// only looks at it, so the loop still gets the signal.
TEST(StopRequest, SeesAReadableDescriptorWithoutReadingIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  StopRequest stop;
  stop.watch(fds[0]);
  EXPECT_FALSE(stop.is_requested());
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_TRUE(stop.is_requested());
  char byte = 0;
  EXPECT_EQ(::read(fds[0], &byte, 1), 1);
  EXPECT_TRUE(stop.is_requested());  // Once asked, it stays asked.
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace data
