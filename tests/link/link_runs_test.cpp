// The run handler: each completed read handed over whole and in order, its setter's rule, and
// that it takes every byte when the byte handler is set beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

namespace {

using namespace std::chrono_literals;

class RunsTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    ASSERT_EQ(device.problem(), "");
  }
  void openLink() {
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  }
  void finish() {
    link.stop();
    link.waitUntilFinished();
  }

  DeviceSide device;
  SerialLink link;
};

TEST_F(RunsTest, LongStreamArrivesIntactInOrderInRunsOfOneReadEach) {
  link.setBytesHandler(recorder::onBytes);
  openLink();
  const std::vector<std::uint8_t> sent = patternBytes(lineTraits().longStreamBytes);
  std::thread sender([&] { EXPECT_TRUE(device.send(sent)); });
  const bool all = recorder::waitForBytes(sent.size(), 60s);
  sender.join();
  ASSERT_TRUE(all) << recorder::byteCount() << " of " << sent.size() << " bytes arrived";
  EXPECT_TRUE(recorder::bytes() == sent) << "the bytes arrived changed or out of order";
  std::size_t largest = 0;
  for (std::size_t run : recorder::runSizes()) {
    ASSERT_GE(run, 1u);
    ASSERT_LE(run, SerialLink::runCapacity);
    largest = std::max(largest, run);
  }
  EXPECT_GT(largest, 1u) << "a stream that outran the reader still came a byte per read";
  finish();
}

std::atomic<int> bytesToByteHandler{0};
void countByte(std::uint8_t) { ++bytesToByteHandler; }

TEST_F(RunsTest, WithBothHandlersSetTheRunHandlerTakesEveryByte) {
  bytesToByteHandler = 0;
  link.setByteHandler(countByte);
  link.setBytesHandler(recorder::onBytes);
  openLink();
  const std::vector<std::uint8_t> sent = patternBytes(64 * 1024, 3);
  ASSERT_TRUE(device.send(sent));
  ASSERT_TRUE(recorder::waitForBytes(sent.size()));
  std::this_thread::sleep_for(50ms);  // room for a byte also handed to the other handler
  EXPECT_TRUE(recorder::bytes() == sent);
  EXPECT_EQ(bytesToByteHandler, 0);
  finish();
}

// Two run handlers, f and g, each counting the bytes it was given.
std::atomic<int> fBytes{0};
std::atomic<int> gBytes{0};
void fRun(const std::uint8_t*, std::size_t count) { fBytes += static_cast<int>(count); }
void gRun(const std::uint8_t*, std::size_t count) { gBytes += static_cast<int>(count); }

struct SetterCase {
  const char* steps;  // 'f', 'g' or '0' for null, in order
  int fGets;
  int gGets;
};

class RunSetterTest : public RunsTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(RunSetterTest, SlotKeepsItsHandlerUntilClearedWithNull) {
  fBytes = gBytes = 0;
  for (const char* step = GetParam().steps; *step != '\0'; ++step) {
    link.setBytesHandler(*step == 'f' ? fRun : *step == 'g' ? gRun : nullptr);
  }
  link.setByteHandler(recorder::onByte);  // takes the bytes only when no run handler is left
  openLink();
  ASSERT_TRUE(device.send({1, 2, 3}));
  for (int i = 0; i < 500 && fBytes + gBytes + static_cast<int>(recorder::byteCount()) < 3; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  std::this_thread::sleep_for(20ms);
  finish();
  EXPECT_EQ(fBytes, GetParam().fGets);
  EXPECT_EQ(gBytes, GetParam().gGets);
  EXPECT_EQ(recorder::byteCount(), static_cast<std::size_t>(3 - GetParam().fGets - GetParam().gGets));
}

INSTANTIATE_TEST_SUITE_P(Sequences, RunSetterTest,
                         ::testing::Values(SetterCase{"f", 3, 0}, SetterCase{"fg", 3, 0}, SetterCase{"0g", 0, 3},
                                           SetterCase{"f0g", 0, 3}, SetterCase{"f0", 0, 0}),
                         [](const auto& info) {
                           std::string name = info.param.steps;
                           for (char& c : name) c = c == '0' ? 'N' : c;  // N: null
                           return name;
                         });

}  // namespace
