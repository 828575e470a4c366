// The link on Windows, where a shared test's expectation is Linux's own, and what the device side
// under Wine can see of the line. Wine's serial layer moves about 4 kB/s through one-byte
// overlapped reads, so the amounts here are scaled to seconds, not to the megabytes of Linux.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "tests/link/device_side.h"
#include "tests/link/device_side_wine.h"
#include "tests/link/link_recorder.h"

namespace {

using namespace std::chrono_literals;

bool underWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

LinkOpenResult openAtViewerSettings(SerialLink& link, const std::string& name, std::int32_t parity = 0) {
  return link.open(name.c_str(), 115200, parity, 8);
}

class WindowsLinkTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    ASSERT_EQ(device.problem(), "");
  }
  DeviceSide device;
};

// Windows keeps a serial port to its one opener. Wine does not: a second CreateFileA with no
// sharing opens a serial device as well, so under Wine this cannot be shown.
TEST_F(WindowsLinkTest, PortHeldByAnotherOpenIsBusy) {
  if (underWine()) {
    GTEST_SKIP() << "Wine does not keep a serial port to its first opener; on Windows the second "
                    "open fails with ERROR_ACCESS_DENIED";
  }
  SerialLink holder;
  recorder::install(holder);
  ASSERT_EQ(openAtViewerSettings(holder, device.portName()), LinkOpenResult::Ok) << holder.lastFailure().reason;
  SerialLink second;
  EXPECT_EQ(openAtViewerSettings(second, device.portName()), LinkOpenResult::OpenFailed);
  EXPECT_EQ(second.lastFailure().systemError, ERROR_ACCESS_DENIED);
  EXPECT_EQ(second.lastFailure().reason, "busy, already open in another program");
  ASSERT_TRUE(device.send({1, 2, 3}));
  ASSERT_TRUE(recorder::waitForBytes(3));
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(WindowsLinkTest, StreamArrivesIntact) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok) << link.lastFailure().reason;
  const std::vector<std::uint8_t> sent = patternBytes(16 * 1024);
  std::thread sender([&] { EXPECT_TRUE(device.send(sent)); });
  const bool all = recorder::waitForBytes(sent.size(), 60s);
  sender.join();
  ASSERT_TRUE(all) << recorder::byteCount() << " of " << sent.size() << " bytes arrived";
  EXPECT_TRUE(recorder::bytes() == sent) << "the bytes arrived changed or out of order";
  link.stop();
  link.waitUntilFinished();
  EXPECT_EQ(recorder::opened(), 1);
  EXPECT_EQ(recorder::closed(), 1);
}

TEST_F(WindowsLinkTest, StopWhileBytesFloodInEndsTheWorker) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  const std::vector<std::uint8_t> pattern = patternBytes(4096);
  std::atomic<bool> done{false};
  std::thread flood([&] {
    while (!done && device.send(pattern, 100ms)) {
    }
  });
  const bool flowing = recorder::waitForBytes(2048);
  link.stop();
  recorder::markStopped();
  const bool closed = recorder::waitForClosed();
  done = true;
  flood.join();
  ASSERT_TRUE(flowing);
  ASSERT_TRUE(closed) << "the worker went on reading the flood after stop()";
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(recorder::lateDeliveries(), 0);
  const std::vector<std::uint8_t> got = recorder::bytes();
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], pattern[i % pattern.size()]) << "at byte " << i;
  }
}

// Under Wine a hang-up of the pseudo-terminal ends the outstanding read with ERROR_BROKEN_PIPE; a
// USB adapter pulled out of Windows gives one of the other errors the layer reads as an unplug.
TEST_F(WindowsLinkTest, UnplugMidStreamEndsTheWorkerWithoutStop) {
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok);
  const std::vector<std::uint8_t> sent = patternBytes(4096);
  ASSERT_TRUE(device.send(sent));
  ASSERT_TRUE(recorder::waitForBytes(256));
  device.unplug();
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  EXPECT_EQ(recorder::closed(), 1);
  const std::vector<std::uint8_t> got = recorder::bytes();
  ASSERT_LE(got.size(), sent.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin()));
  EXPECT_EQ(link.lastFailure().device, device.portName());
  EXPECT_NE(link.lastFailure().systemError, 0);
  const std::string hint = "(was the device unplugged?)";
  const std::string& reason = link.lastFailure().reason;
  EXPECT_TRUE(reason.size() > hint.size() && reason.compare(reason.size() - hint.size(), hint.size(), hint) == 0)
      << reason;
}

TEST(WindowsOpenTest, DeviceThatIsNoSerialPortFailsTheSettings) {
  SerialLink link;
  EXPECT_EQ(link.open("NUL", 115200, 0, 8), LinkOpenResult::StateFailed);
  EXPECT_EQ(link.lastFailure().device, "NUL");
  EXPECT_NE(link.lastFailure().systemError, 0);
  EXPECT_FALSE(link.lastFailure().reason.empty());
}

struct ParityCase {
  std::int32_t parity;
  long parenb;
  long parodd;
};

class WindowsLineSettingsTest : public RecordedLinkTest, public ::testing::WithParamInterface<ParityCase> {};

// What the far end of the line sees once the DCB has gone through SetCommState. Wine reads the
// port asynchronously and leaves VMIN at 0, and a pseudo-terminal has no DTR or RTS line to show:
// neither is asserted here.
TEST_P(WindowsLineSettingsTest, DeviceSideSeesTheFixedSettings) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  SerialLink link;
  recorder::install(link);
  ASSERT_EQ(openAtViewerSettings(link, device.portName(), GetParam().parity), LinkOpenResult::Ok);
  ASSERT_TRUE(recorder::waitForOpened());
  std::map<std::string, long> seen = deviceLineSettings(device);
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen.count("error"), 0u);
  const std::map<std::string, long> expected{
      {"ispeed", 115200}, {"ospeed", 115200}, {"databits", 8}, {"parenb", GetParam().parenb},
      {"parodd", GetParam().parodd}, {"cstopb", 0}, {"crtscts", 0}, {"cread", 1}, {"ixon", 0}, {"ixoff", 0},
      {"ixany", 0}, {"icrnl", 0}, {"istrip", 0}, {"opost", 0}, {"icanon", 0}, {"echo", 0}, {"isig", 0}};
  for (const auto& [name, value] : expected) {
    ASSERT_EQ(seen.count(name), 1u) << name;
    EXPECT_EQ(seen[name], value) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(NoneOddEven, WindowsLineSettingsTest,
                         ::testing::Values(ParityCase{0, 0, 0}, ParityCase{1, 1, 1}, ParityCase{2, 1, 0}),
                         [](const auto& info) { return "parity" + std::to_string(info.param.parity); });

}  // namespace
