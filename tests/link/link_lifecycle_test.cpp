// How a worker ends: on stop(), on a port error, on release or a new open, and what it may still do
// once stop() has returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/link/flood.h"
#include "tests/link/link_recorder.h"
#include "tests/link/port_checks.h"
#include "tests/link/scripted_platform.h"
#include "tests/support/device_side.h"
#include "tests/support/eventually.h"

namespace {

using namespace std::chrono_literals;

// Gives each test its own device port. A port that could not be made fails in SetUp, so the test
// body does not run.
class LifecycleTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    ASSERT_EQ(device.problem(), "");
  }
  DeviceSide device;
};

// Nothing has been sent when stop() comes, so the worker is idle with a read waiting. Bytes sent
// after that must not reach the handler.
TEST_F(LifecycleTest, StopWhileReadOutstandingClosesOnceAndDeliversNothingMore) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  ASSERT_TRUE(recorder::waitForOpened());
  link.stop();
  recorder::markStopped();
  // The result is left unchecked: the link may already have let the port go, and the send may then
  // fail.
  device.send({1, 2, 3}, 100ms);
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(recorder::lateDeliveries(), 0);
  // A requested stop is not a failure, so no reason is left behind.
  EXPECT_EQ(link.lastFailure().reason, "");
  EXPECT_EQ(link.bytesWaiting(), 0u);
  EXPECT_EQ(whyThePortIsNotFree(device), "");
}

TEST_F(LifecycleTest, StopWhileBytesFloodInEndsTheWorker) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  // Declared after the link, so on leaving the test the sending thread is joined before the link
  // is destroyed.
  Flood flood(device);
  ASSERT_TRUE(recorder::waitForBytes(lineTraits().burstBytes));
  link.stop();
  recorder::markStopped();
  // Kept in a variable because a failed ASSERT returns at once, and the link's destructor would
  // then wait for a worker that is still reading.
  const bool closed = recorder::waitForClosed();
  if (!closed) {
    device.unplug();  // frees the worker so that the test can end
  }
  ASSERT_TRUE(closed) << "the worker went on reading the flood after stop()";
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(recorder::lateDeliveries(), 0);
  // This flood stops for good once the line is full, so what arrived can be compared with the
  // repeated pattern from its start.
  EXPECT_TRUE(flood.isPrefixOfStream(recorder::bytes()));
}

TEST_F(LifecycleTest, UnplugMidStreamEndsTheWorkerWithoutStop) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  const std::vector<std::uint8_t> sent = patternBytes(lineTraits().burstBytes);
  ASSERT_TRUE(device.send(sent));
  device.unplug();
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  const std::vector<std::uint8_t> got = recorder::bytes();
  // The hang-up may discard bytes still in the line, so a shorter result is fine. The size check
  // also keeps std::equal from running past the end of sent.
  ASSERT_LE(got.size(), sent.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin()));
  EXPECT_EQ(link.lastFailure().device, device.portName());
  EXPECT_EQ(link.lastFailure().reason, lineTraits().unplugReason);
}

// The script holds the worker's thread back, so stop() is certain to come before the worker's
// first step.
TEST_F(LifecycleTest, StopBeforeTheWorkerStartsDeliversNothing) {
  Script script;
  script.threadStartHeld = true;
  ScriptedPlatform platform(script);
  SerialLink link(platform);
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  ASSERT_TRUE(device.send(patternBytes(10)));
  // The ten bytes must be waiting at the port first; otherwise a worker that ignored the stop
  // would have nothing to deliver and the test would pass anyway.
  ASSERT_TRUE(eventually([&] { return link.bytesWaiting() == 10; }));
  link.stop();
  platform.releaseThread();
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  EXPECT_EQ(recorder::byteCount(), 0u);
  // A worker stopped this early skips onOpened, yet still reports onClosed once.
  EXPECT_EQ(recorder::opened(), 0);
  EXPECT_EQ(recorder::closed(), 1);
}

TEST_F(LifecycleTest, ReleasingARunningLinkStopsAndWaitsForIt) {
  {
    SerialLink link;
    recorder::install(link);
    ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
    ASSERT_TRUE(recorder::waitForOpened());
  }
  // Read without waiting: the count is already 1 here only if the destructor waited for the
  // worker.
  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(whyThePortIsNotFree(device), "");
}

TEST_F(LifecycleTest, OpenOnARunningLinkEndsTheOldWorkerFirst) {
  DeviceSide next;
  ASSERT_EQ(next.problem(), "");
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  ASSERT_TRUE(recorder::waitForOpened());

  ASSERT_EQ(openAtViewerSettings(link, next.portName()), LinkOpenResult::Ok);
  // Also read without waiting, since open() must not return before the old worker has reported its
  // end.
  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(link.name(), next.portName());
  ASSERT_TRUE(recorder::waitForOpened(2));
  device.send({1}, 100ms);
  ASSERT_TRUE(next.send({2}));
  ASSERT_TRUE(recorder::waitForBytes(1));
  // Gives a stray byte 1 from the old device time to show up beside the expected 2.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{2}));
  EXPECT_EQ(whyThePortIsNotFree(device), "");
}

// A stop() with no worker to end must not linger and end the next one.
TEST_F(LifecycleTest, OpenAfterAStopThatFoundNoWorkerRunsNormally) {
  SerialLink link;
  recorder::install(link);
  link.stop();
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  ASSERT_TRUE(device.send({7}));
  ASSERT_TRUE(recorder::waitForBytes(1));
  EXPECT_EQ(recorder::closed(), 0);
}

// Handlers that reach back into their own link.
SerialLink* ownLink = nullptr;
std::atomic<bool> closedHandlerDone{false};
// -1 means that the opened handler has not stored a result yet.
std::atomic<int> reopenResult{-1};

// The sleep widens the gap before the flag is set, so a waitUntilFinished() that returned during
// the handler would find it still false.
void slowClosedHandler() {
  ownLink->waitUntilFinished();  // on the worker itself: must not wait for itself
  ownLink->stop();
  std::this_thread::sleep_for(100ms);
  closedHandlerDone = true;
}

// Records before stopping, so the byte that triggers the stop is itself counted.
void stopOnFirstByte(std::uint8_t b) {
  recorder::onByte(b);
  ownLink->stop();
}

void reopenFromOpened() { reopenResult = static_cast<int>(ownLink->open("/dev/null", 115200, 0, 8)); }

TEST_F(LifecycleTest, WaitUntilFinishedWaitsForTheClosedHandler) {
  closedHandlerDone = false;
  SerialLink link;
  ownLink = &link;
  link.setClosedHandler(slowClosedHandler);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  link.stop();
  link.waitUntilFinished();
  EXPECT_TRUE(closedHandlerDone);
}

TEST_F(LifecycleTest, HandlersMayStopTheirLinkButNotReopenIt) {
  reopenResult = -1;
  SerialLink link;
  ownLink = &link;
  link.setByteHandler(stopOnFirstByte);
  link.setOpenedHandler(reopenFromOpened);
  link.setClosedHandler(recorder::onClosed);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  // The bytes go out only after the reopen attempt is over, so the stop they cause cannot get
  // mixed up with it.
  ASSERT_TRUE(eventually([] { return reopenResult != -1; }));
  EXPECT_EQ(reopenResult, static_cast<int>(LinkOpenResult::OpenFailed));
  ASSERT_TRUE(device.send({5, 6, 7}));
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  // Three bytes are sent, but the stop made while handling 5 holds back 6 and 7, even if one read
  // brought them all.
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{5}));
  // The refused open must leave the link on its first port, name included.
  EXPECT_EQ(link.name(), device.portName());
}

// What the test does after opening to bring the worker to the call that the script makes fail.
enum class Trigger { DeviceSendsTen, LinkSendsOne, Nothing };

struct PortErrorCase {
  const char* what;
  Script script;
  Trigger trigger;
  // How many of the ten pattern bytes must arrive before the failure; 0 where the device sends
  // nothing.
  std::size_t bytesDelivered;
  const char* reason;
};

// LifecycleTest already brings gtest's Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second one.
class PortErrorTest : public LifecycleTest, public ::testing::WithParamInterface<PortErrorCase> {};

// A failed read, write or wait ends the worker through its exit path, without any stop().
TEST_P(PortErrorTest, EndsTheWorkerThroughItsExitPath) {
  const PortErrorCase& error = GetParam();
  ScriptedPlatform platform(error.script);
  SerialLink link(platform);
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  const std::vector<std::uint8_t> sent = patternBytes(10);
  if (error.trigger == Trigger::DeviceSendsTen) {
    ASSERT_TRUE(device.send(sent));
  } else if (error.trigger == Trigger::LinkSendsOne) {
    link.sendByte(0x41);
  }
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  // Holds for the write case too: a failed write must not be reported as done.
  EXPECT_EQ(recorder::writesDone(), 0);
  // With bytesDelivered 3 this is the first three bytes of the pattern; with 0 it is an empty
  // vector.
  EXPECT_EQ(recorder::bytes(), std::vector<std::uint8_t>(sent.begin(), sent.begin() + error.bytesDelivered));
  EXPECT_EQ(link.lastFailure().reason, error.reason);
  EXPECT_EQ(link.lastFailure().device, device.portName());
  const std::vector<std::string> calls = platform.portCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "close port");
  EXPECT_EQ(whyThePortIsNotFree(device), "");
}

// The script counts reads, while the case using it expects as many bytes: 3 reads, then 3 bytes
// delivered.
Script readFailsAfter(int bytes) {
  Script script;
  script.readsBeforeFailure = bytes;
  return script;
}

Script writeFails() {
  Script script;
  script.writeFails = true;
  return script;
}

// With 0 waits allowed the first one fails, so this case needs no trigger.
Script firstWaitFails() {
  Script script;
  script.waitsBeforeFailure = 0;
  return script;
}

INSTANTIATE_TEST_SUITE_P(
    ReadWriteWait, PortErrorTest,
    ::testing::Values(PortErrorCase{"read", readFailsAfter(3), Trigger::DeviceSendsTen, 3, "scripted: a read failed"},
                      PortErrorCase{"write", writeFails(), Trigger::LinkSendsOne, 0, "scripted: a write failed"},
                      PortErrorCase{"wait", firstWaitFails(), Trigger::Nothing, 0, "scripted: the wait failed"}),
    [](const auto& info) { return std::string(info.param.what); });

// The outstanding read is cancelled before the port closes, and nothing touches it afterwards.
TEST_F(LifecycleTest, OutstandingReadIsCancelledBeforeThePortCloses) {
  ScriptedPlatform platform;
  SerialLink link(platform);
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  // Without this wait stop() could come before the first read was issued, leaving nothing to
  // cancel.
  ASSERT_TRUE(eventually([&] {
    const auto calls = platform.portCalls();
    return std::find(calls.begin(), calls.end(), "read") != calls.end();
  }));
  link.stop();
  link.waitUntilFinished();
  const std::vector<std::string> calls = platform.portCalls();
  const auto cancel = std::find(calls.begin(), calls.end(), "cancel read");
  ASSERT_NE(cancel, calls.end());
  ASSERT_EQ(calls.back(), "close port");
  // The cancel must be the last call but one. For the calls read, cancel read, close port, cancel
  // + 1 and end - 1 both point at the close.
  EXPECT_EQ(cancel + 1, calls.end() - 1) << "a transfer call came between the cancel and the close";
}

}  // namespace
