// A thousand connects and disconnects against a device that streams at full speed, each with a
// link of its own as the viewer makes one per connect: each worker ends once, and afterwards the
// process holds exactly the descriptors and threads it held before.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/faults/fault_support.h"
#include "tests/link/link_recorder.h"

namespace {

std::atomic<std::uint64_t> bytesDelivered{0};

void countByte(std::uint8_t) { ++bytesDelivered; }

TEST(ConnectCyclesTest, ThousandCyclesUnderAFloodLeaveNothingBehind) {
  recorder::reset();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  Flood flood(device, Flood::WhenFull::KeepTrying);
  const int descriptorsBefore = openDescriptorCount();
  const int threadsBefore = threadCount();

  constexpr int cycles = 1000;
  for (int i = 0; i < cycles; ++i) {
    SerialLink link;
    link.setByteHandler(countByte);
    link.setClosedHandler(recorder::onClosed);
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok)
        << "cycle " << i << ": " << link.lastFailure().reason;
    // The worker is in the middle of the flood when it is told to end.
    const std::uint64_t before = bytesDelivered;
    ASSERT_TRUE(eventually([&] { return bytesDelivered > before; })) << "cycle " << i;
    // Half end with stop() and a wait, half only by releasing the link, as the viewer does.
    if (i % 2 == 0) {
      link.stop();
      link.waitUntilFinished();
      ASSERT_EQ(recorder::closed(), i + 1) << "cycle " << i;
    }
  }

  EXPECT_EQ(recorder::closed(), cycles);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  EXPECT_EQ(threadCount(), threadsBefore);
}

}  // namespace
