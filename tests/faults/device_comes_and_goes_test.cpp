// A device unplugged and plugged in again a hundred times under the same port name while one link
// reconnects to it, the name coming back either way a device's name does: every return is read,
// every loss ends the worker once, a reconnect while the device is away fails cleanly, and nothing
// is left open.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/faults/fault_support.h"
#include "tests/link/link_recorder.h"

namespace {

class DeviceComesAndGoesTest : public ::testing::TestWithParam<ReturningDevice::Return> {};

TEST_P(DeviceComesAndGoesTest, LinkReconnectsAHundredTimes) {
  recorder::reset();
  ReturningDevice device(GetParam());
  SerialLink link;
  recorder::install(link);
  // Counted after the first return: a runtime may keep a thread of its own from the first thread
  // start on (ThreadSanitizer does).
  int descriptorsBefore = -1;
  int threadsBefore = -1;

  constexpr int returns = 100;
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < returns; ++i) {
    ASSERT_EQ(device.plugIn(), "") << "return " << i;
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok)
        << "return " << i << ": " << link.lastFailure().reason;
    const std::vector<std::uint8_t> bytes = patternBytes(16, i + 1);
    ASSERT_TRUE(device.present()->send(bytes));
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    ASSERT_TRUE(recorder::waitForBytes(sent.size())) << "return " << i;

    device.unplug();
    ASSERT_TRUE(eventually([&] { return recorder::closed() == i + 1; })) << "return " << i;
    link.waitUntilFinished();
    EXPECT_EQ(link.lastFailure().reason, "Input/output error (was the device unplugged?)") << "return " << i;

    // The user presses the key again before the device is back.
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::OpenFailed) << "return " << i;
    EXPECT_EQ(link.lastFailure().systemError, ENOENT);
    if (i == 0) {
      descriptorsBefore = openDescriptorCount();
      threadsBefore = threadCount();
    }
  }

  EXPECT_EQ(recorder::opened(), returns);
  EXPECT_EQ(recorder::closed(), returns);
  EXPECT_EQ(recorder::bytes(), sent);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  EXPECT_EQ(threadCount(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Returns, DeviceComesAndGoesTest,
                         ::testing::Values(ReturningDevice::Return::renamed, ReturningDevice::Return::relinked),
                         [](const auto& info) {
                           return info.param == ReturningDevice::Return::renamed ? "Renamed" : "Relinked";
                         });

}  // namespace
