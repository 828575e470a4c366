// The main thread's wait on Linux: a worker's request ends it, each request once, and a wait with
// nothing requested lasts until the display has input or the time-out passes. The display is a
// pipe here, silent unless the test writes to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "viewer/process/main_thread_wakeup.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Well under the wait's own time-out, and well over what a wait that ends at once takes.
constexpr auto soonEnough = 200ms;
constexpr auto nothingRequested = 300ms;

class MainThreadWakeUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(display), 0);
    ASSERT_TRUE(openMainThreadWakeUp(display[0]));
    // Other tests of this program may have requested a wake-up that nobody waited for: input on
    // the display ends this first wait at once and takes it.
    requestMainThreadWakeUp();
    giveDisplayInput();
    waitForMainThreadWork();
    takeDisplayInput();
  }
  void TearDown() override {
    close(display[0]);
    close(display[1]);
  }

  void giveDisplayInput() { ASSERT_EQ(write(display[1], "x", 1), 1); }
  void takeDisplayInput() {
    char byte = 0;
    ASSERT_EQ(read(display[0], &byte, 1), 1);
  }
  static Clock::duration timedWait() {
    const auto start = Clock::now();
    waitForMainThreadWork();
    return Clock::now() - start;
  }

  int display[2] = {-1, -1};
};

TEST_F(MainThreadWakeUpTest, EachRequestEndsOneWaitAndIsThenTaken) {
  for (int round = 0; round < 3; ++round) {
    requestMainThreadWakeUp();
    requestMainThreadWakeUp();  // a second before the wait adds nothing
    EXPECT_LT(timedWait(), soonEnough) << "round " << round << ": the request did not end the wait";
    EXPECT_GE(timedWait(), nothingRequested) << "round " << round << ": the request still stood after its wait";
  }
}

TEST_F(MainThreadWakeUpTest, RequestFromAnotherThreadEndsAWaitUnderWay) {
  std::thread worker([] {
    std::this_thread::sleep_for(50ms);
    requestMainThreadWakeUp();
  });
  EXPECT_LT(timedWait(), soonEnough);
  worker.join();
  EXPECT_GE(timedWait(), nothingRequested);
}

TEST_F(MainThreadWakeUpTest, DisplayInputEndsTheWaitAndLeavesARequestMadeAfterIt) {
  giveDisplayInput();
  EXPECT_LT(timedWait(), soonEnough);
  takeDisplayInput();
  requestMainThreadWakeUp();
  EXPECT_LT(timedWait(), soonEnough) << "a request after the display's wait was lost";
}

}  // namespace
