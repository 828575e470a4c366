// stop() against handlers that linger on purpose: once stop() has returned, no delivery of bytes
// may still be running or begin. A late delivery shows on every round, not by chance, because
// stop() is called only while a delivery is under way and the handler outlasts any stop() that
// does not wait for it. Both ways bytes are delivered are covered: reads that complete at once on
// a flooded line, and single bytes collected after the wait on an idle one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/link/link_recorder.h"
#include "tests/link/scripted_platform.h"
#include "tests/support/device_side.h"

namespace {

using namespace std::chrono_literals;

constexpr auto linger = 20ms;
constexpr int rounds = 5;

std::atomic<int> inside{0};
std::atomic<int> deliveries{0};
std::atomic<bool> stopReturned{false};
std::atomic<int> begunLate{0};

void lingerInHandler() {
  if (stopReturned) {
    ++begunLate;
  }
  ++inside;
  ++deliveries;
  std::this_thread::sleep_for(linger);
  --inside;
}
void lingeringByte(std::uint8_t) { lingerInHandler(); }
void lingeringRun(const std::uint8_t*, std::size_t) { lingerInHandler(); }

enum class Line { Flooded, IdleWithGaps };

struct StopCase {
  const char* what;
  bool runHandler;
  Line line;
};

class StopWindowTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWindowTest, NoDeliveryIsRunningOrBeginsOnceStopHasReturned) {
  const StopCase& c = GetParam();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    inside = 0;
    deliveries = 0;
    stopReturned = false;
    begunLate = 0;
    ScriptedPlatform platform;
    SerialLink link(platform);
    if (c.runHandler) {
      link.setBytesHandler(lingeringRun);
    } else {
      link.setByteHandler(lingeringByte);
    }
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
    std::atomic<bool> sending{true};
    std::thread sender;
    if (c.line == Line::IdleWithGaps) {
      // Once the worker waits, its read is outstanding: the byte is collected after the wait.
      ASSERT_TRUE(eventually([&] { return platform.waitsBegun() > 0; }));
      ASSERT_TRUE(device.send({static_cast<std::uint8_t>(round)}));
    } else {
      sender = std::thread([&, burst = patternBytes(lineTraits().burstBytes, round + 1)] {
        while (sending && device.send(burst, 100ms)) {
        }
      });
    }
    // On a flooded line the first read may still have waited; the third comes from reads that
    // complete at once, with the line full behind them.
    const int wanted = c.line == Line::Flooded ? 3 : 1;
    const bool delivering = eventually([&] { return deliveries >= wanted && inside > 0; });
    if (delivering) {
      link.stop();
    }
    const int stillRunning = inside;
    stopReturned = true;
    std::this_thread::sleep_for(2 * linger);  // room for a delivery that would begin late
    sending = false;
    link.stop();
    link.waitUntilFinished();
    if (sender.joinable()) {
      sender.join();
    }
    ASSERT_TRUE(delivering) << "no delivery was under way to stop";
    ASSERT_EQ(stillRunning, 0) << "a delivery was still running when stop() returned";
    ASSERT_EQ(begunLate, 0) << "a delivery began after stop() returned";
  }
}

INSTANTIATE_TEST_SUITE_P(HandlersAndLines, StopWindowTest,
                         ::testing::Values(StopCase{"ByteHandlerFloodedLine", false, Line::Flooded},
                                           StopCase{"ByteHandlerIdleLine", false, Line::IdleWithGaps},
                                           StopCase{"RunHandlerFloodedLine", true, Line::Flooded},
                                           StopCase{"RunHandlerIdleLine", true, Line::IdleWithGaps}),
                         [](const auto& info) { return std::string(info.param.what); });

// The worker has woken for a completed read but not yet begun to collect it when stop() comes;
// stop() finds no delivery under way and returns at once. What the worker collects after that
// must not reach either handler.
class StopBeforeCollectTest : public ::testing::TestWithParam<bool> {};

TEST_P(StopBeforeCollectTest, BytesCollectedAfterStopHasReturnedAreNotDelivered) {
  const bool runHandler = GetParam();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  inside = 0;
  deliveries = 0;
  stopReturned = false;
  begunLate = 0;
  Script script;
  script.readWaitHeld = true;
  ScriptedPlatform platform(script);
  SerialLink link(platform);
  if (runHandler) {
    link.setBytesHandler(lingeringRun);
  } else {
    link.setByteHandler(lingeringByte);
  }
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  ASSERT_TRUE(eventually([&] { return platform.waitsBegun() > 0; }));
  ASSERT_TRUE(device.send({0x41, 0x42, 0x43}));
  ASSERT_TRUE(eventually([&] { return platform.heldAfterReadWait(); })) << "the read never completed";
  link.stop();
  stopReturned = true;
  platform.releaseWait();
  link.waitUntilFinished();
  EXPECT_EQ(begunLate, 0) << "a delivery began after stop() returned";
  EXPECT_EQ(deliveries, 0);
}

INSTANTIATE_TEST_SUITE_P(Handlers, StopBeforeCollectTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RunHandler" : "ByteHandler"; });

}  // namespace
