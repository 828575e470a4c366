// Bytes through an open link: received ones delivered once each and in order, sent ones written
// and reported, and the count of bytes waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

namespace {

using namespace std::chrono_literals;

class TransferTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    ASSERT_EQ(device.problem(), "");
    recorder::install(link);
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
    ASSERT_TRUE(recorder::waitForOpened());
  }

  // Ends the worker and checks it reported its end once, and its start once.
  void finish() {
    link.stop();
    link.waitUntilFinished();
    EXPECT_EQ(recorder::opened(), 1);
    EXPECT_EQ(recorder::closed(), 1);
  }

  DeviceSide device;
  SerialLink link;
};

TEST_F(TransferTest, TenBytesSentTogetherArriveInOrderOnceEach) {
  const std::vector<std::uint8_t> sent{0x00, 0xFF, 0x10, 0x11, 0x0A, 0x0D, 0x13, 0x19, 0x03, 0x7F};
  ASSERT_TRUE(device.send(sent));
  ASSERT_TRUE(recorder::waitForBytes(sent.size()));
  std::this_thread::sleep_for(50ms);  // room for a doubled byte to show
  EXPECT_EQ(recorder::bytes(), sent);
  finish();
}

TEST_F(TransferTest, LongStreamArrivesIntact) {
  const std::vector<std::uint8_t> sent = patternBytes(lineTraits().longStreamBytes);
  std::thread sender([&] { EXPECT_TRUE(device.send(sent)); });
  const bool all = recorder::waitForBytes(sent.size(), 60s);
  sender.join();
  ASSERT_TRUE(all) << recorder::byteCount() << " of " << sent.size() << " bytes arrived";
  EXPECT_TRUE(recorder::bytes() == sent) << "the bytes arrived changed or out of order";
  finish();
}

TEST_F(TransferTest, IdleLinkKeepsItsReadOutstanding) {
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(recorder::opened(), 1);
  EXPECT_EQ(recorder::closed(), 0);
  EXPECT_EQ(recorder::byteCount(), 0u);
  ASSERT_TRUE(device.send({0x42}));
  ASSERT_TRUE(recorder::waitForBytes(1));
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{0x42}));
  finish();
}

TEST_F(TransferTest, SendByteWritesExactlyThatByteAndReportsItOnce) {
  link.sendByte(0x41);
  EXPECT_EQ(device.receive(1, 5s), (std::vector<std::uint8_t>{0x41}));
  ASSERT_TRUE(recorder::waitForWritesDone(1));
  EXPECT_TRUE(device.receive(1, 200ms).empty());
  finish();
  EXPECT_EQ(recorder::writesDone(), 1);
}

// The byte handler holds the worker on the first byte, so that the rest stay waiting.
std::mutex holdLock;
std::condition_variable holdChanged;
bool holding = false;
bool released = false;

void holdOnFirstByte(std::uint8_t b) {
  recorder::onByte(b);
  std::unique_lock held(holdLock);
  if (!released) {
    holding = true;
    holdChanged.notify_all();
    holdChanged.wait(held, [] { return released; });
  }
}

TEST(BytesWaitingTest, ClosedLinkHasNone) {
  SerialLink link;
  EXPECT_EQ(link.bytesWaiting(), 0u);
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok);
  link.stop();
  link.waitUntilFinished();
  EXPECT_EQ(link.bytesWaiting(), 0u);
}

TEST(BytesWaitingTest, CountsTheBytesNotYetDelivered) {
  recorder::reset();
  {
    std::lock_guard held(holdLock);
    holding = false;
    released = false;
  }
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  SerialLink link;
  link.setByteHandler(holdOnFirstByte);
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok);
  ASSERT_TRUE(device.send(patternBytes(10)));
  {
    std::unique_lock held(holdLock);
    ASSERT_TRUE(holdChanged.wait_for(held, 10s, [] { return holding; }));
  }
  // Some may still be on their way through the driver; none may be lost or counted twice.
  std::uint32_t waiting = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       (waiting = link.bytesWaiting()) != 9 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(waiting, 9u);
  {
    std::lock_guard held(holdLock);
    released = true;
  }
  holdChanged.notify_all();
  ASSERT_TRUE(recorder::waitForBytes(10));
  EXPECT_EQ(recorder::bytes(), patternBytes(10));
  EXPECT_EQ(link.bytesWaiting(), 0u);
}

}  // namespace
