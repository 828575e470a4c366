// A device that goes away and comes back under the same name: the viewer waits for it without a
// key and without using the processor, connects again by itself, starts the new connection at a
// header, and says each step in one line on standard output; d, another port key, Escape and the
// close request end the wait. Each connection ends with its statistics line.
#include <filesystem>
#include <sstream>

#include "port_test_fixture.h"

namespace {

using namespace std::chrono_literals;

const std::string unpluggedReason = "Input/output error (was the device unplugged?)";

// The inotify descriptors a process holds, as /proc names them.
int inotifyDescriptors(pid_t pid) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code gone;
    if (std::filesystem::read_symlink(entry.path(), gone).string() == "anon_inode:inotify") ++count;
  }
  return count;
}

class ReconnectTest : public PortCommandsTest {
 protected:
  // Starts the viewer with key 1 on the returning port and connects it to a first device.
  void connectFirstDevice(const std::vector<std::string>& arguments = {}) {
    first = std::make_unique<PtyDevice>();
    port.plugIn(*first);
    startViewer({{1, port.path()}, {2, other.path()}}, arguments);
    press("1");
    expectCaption(connectedCaption);
  }

  std::string goneLine() const {
    return "COM1 (" + port.path() + "): " + unpluggedReason + "; waiting for it to come back\n";
  }
  std::string backLine() const { return "COM1 (" + port.path() + "): back, connected\n"; }

  void unplugFirstDevice() {
    first->unplug();
    expectCaption(selectPortCaption);
    ASSERT_TRUE(waitForOutput(goneLine())) << process->standardOutput();
  }

  // Presses i until the statistics line of the running connection counts `bytes`, and returns it.
  std::string statisticsLineOnceItCounts(std::size_t bytes) {
    const std::string counted = ", " + std::to_string(bytes) + " bytes";
    for (const auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
      press("i");
      if (waitForOutput(counted, 200ms)) break;
    }
    return lastLineWith(counted);
  }

  std::string lastLineWith(const std::string& text) const {
    std::istringstream lines(process->standardOutput());
    std::string found;
    for (std::string line; std::getline(lines, line);)
      if (line.find(text) != std::string::npos) found = line;
    return found;
  }

  // Standard output without the start-up listing of the keys.
  std::vector<std::string> linesAfterTheListing() const {
    std::istringstream lines(process->standardOutput());
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("key ", 0) != 0 && line.rfind("ports open at ", 0) != 0) found.push_back(line);
    return found;
  }

  ReturningPort port;
  std::unique_ptr<PtyDevice> first;
  PtyDevice other;  // behind key 2
};

TEST_F(ReconnectTest, DeviceBackUnderTheSameNameIsConnectedAgainWithoutAKey) {
  connectFirstDevice();
  sendFrame(*first, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();
  unplugFirstDevice();

  PtyDevice second;
  port.plugIn(second);
  expectCaption(connectedCaption);
  EXPECT_TRUE(waitForOutput(backLine()));
  // The picture stays; the new device's frames go on from it.
  sendFrame(second, 40, 30, filled(40, 30, 0xBC));
  expectWindowShowsTheFrames();
  quit();

  const std::vector<std::string> lines = linesAfterTheListing();
  ASSERT_EQ(lines.size(), 4u) << process->standardOutput();
  EXPECT_EQ(lines[0].rfind("COM1: 1 frame, 0 not whole, 76805 bytes (76.8 kB) in ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1] + "\n", goneLine());
  EXPECT_EQ(lines[2] + "\n", backLine());
  EXPECT_EQ(lines[3].rfind("COM1: 1 frame, 0 not whole, 1205 bytes (1.2 kB) in ", 0), 0u) << lines[3];
  EXPECT_EQ(process->standardError(), "");
}

TEST_F(ReconnectTest, FrameCutByTheDevicesGoingLeavesNoTraceInTheFirstFrameAfterItsReturn) {
  connectFirstDevice();
  sendFrame(*first, 320, 240, filled(320, 240, 0x07));
  expectWindowShowsTheFrames();
  // The device goes after the header and 600 of 1,200 codes, once the viewer has taken them.
  const std::vector<std::uint8_t> cut = wireFrame(40, 30, filled(40, 30, 0x6C));
  ASSERT_TRUE(first->send(std::vector<std::uint8_t>(cut.begin(), cut.begin() + 4 + 600)));
  EXPECT_NE(statisticsLineOnceItCounts(76805 + 4 + 600), "");
  unplugFirstDevice();

  PtyDevice second;
  port.plugIn(second);
  expectCaption(connectedCaption);
  std::vector<std::uint8_t> codes(40 * 30);
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>(0x1A + (i % 5));
  sendFrame(second, 40, 30, codes);
  expectWindowShowsTheFrames();
  quit();
}

TEST_F(ReconnectTest, DeviceJoinedPartWayThroughAFrameShowsNothingOfItAndTheNextFrameExactly) {
  connectFirstDevice();
  // The device was in the middle of a frame when the port opened: the viewer gets its last codes.
  const std::vector<std::uint8_t> frame = wireFrame(320, 240, filled(320, 240, 0x6C));
  ASSERT_TRUE(first->send(std::vector<std::uint8_t>(frame.end() - 1000, frame.end())));
  sendFrame(*first, 40, 30, filled(40, 30, 0xBC));
  expectWindowShowsTheFrames();
  sendFrame(*first, 20, 10, filled(20, 10, 0x3C));
  expectWindowShowsTheFrames();
  quit();
}

TEST_F(ReconnectTest, StatisticsCountFramesBytesAndFramesNotWhole) {
  connectFirstDevice();
  std::vector<std::uint8_t> stream = wireFrame(40, 30, filled(40, 30, 0x1A));  // whole
  for (const auto& frame : {wireFrame(4, 2, {0x0A, 0x0B, 0x0C}),               // three codes of eight
                            wireFrame(400, 100, filled(400, 100, 0x2B)),       // clamped, whole
                            wireFrame(20, 10, filled(20, 10, 0x3C))})          // whole
    stream.insert(stream.end(), frame.begin(), frame.end());
  ASSERT_TRUE(first->send(stream));
  const std::string prefix = "COM1: 4 frames, 1 not whole, " + std::to_string(stream.size()) + " bytes (41.4 kB) in ";
  EXPECT_EQ(statisticsLineOnceItCounts(stream.size()).rfind(prefix, 0), 0u) << process->standardOutput();

  // d ends the connection with the same counts.
  press("d");
  expectCaption(selectPortCaption);
  const std::vector<std::string> lines = linesAfterTheListing();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind(prefix, 0), 0u) << lines.back();
  quit();
}

enum class WaitEnder { DisconnectKey, OtherPortKey, Escape, CloseRequest };

std::string enderName(WaitEnder ender) {
  switch (ender) {
    case WaitEnder::DisconnectKey:
      return "DisconnectKey";
    case WaitEnder::OtherPortKey:
      return "OtherPortKey";
    case WaitEnder::Escape:
      return "Escape";
    case WaitEnder::CloseRequest:
      return "CloseRequest";
  }
  return "";
}

class WaitEndingTest : public ReconnectTest, public ::testing::WithParamInterface<WaitEnder> {};

TEST_P(WaitEndingTest, EndsTheWaitForTheDevice) {
  connectFirstDevice();
  unplugFirstDevice();
  EXPECT_EQ(inotifyDescriptors(process->pid()), 1) << "no watch while waiting";
  switch (GetParam()) {
    case WaitEnder::DisconnectKey:
      press("d");
      break;
    case WaitEnder::OtherPortKey:
      press("2");
      EXPECT_TRUE(other.waitUntilOpened(5s)) << "key 2 did not open its port";
      expectCaption(connectedCaption);
      break;
    case WaitEnder::Escape:
      press("Escape");
      expectExitStatus(0);
      break;
    case WaitEnder::CloseRequest:
      sendCloseRequest(window);
      expectExitStatus(0);
      break;
  }
  if (process->hasExited()) {
    EXPECT_EQ(process->standardError(), "");
    return;
  }
  // The device comes back, and nobody is waiting for it any more.
  PtyDevice second;
  port.plugIn(second);
  EXPECT_FALSE(second.waitUntilOpened(1s)) << "the wait went on";
  EXPECT_EQ(inotifyDescriptors(process->pid()), 0) << "the watch was left open";
  EXPECT_EQ(process->standardOutput().find(backLine()), std::string::npos);
  quit();
}

INSTANTIATE_TEST_SUITE_P(Enders, WaitEndingTest,
                         ::testing::Values(WaitEnder::DisconnectKey, WaitEnder::OtherPortKey, WaitEnder::Escape,
                                           WaitEnder::CloseRequest),
                         [](const auto& info) { return enderName(info.param); });

TEST_F(ReconnectTest, WaitingForTheDeviceDoesNotSpin) {
  connectFirstDevice();
  unplugFirstDevice();
  const double before = process->processorSeconds();
  std::this_thread::sleep_for(2s);
  const double used = process->processorSeconds() - before;
  ASSERT_GE(before, 0) << "no processor time could be read";
  EXPECT_LT(used, 0.100) << "the waiting viewer used " << used * 1000 << " ms of processor time in two seconds";

  // Still waiting, not stuck.
  PtyDevice second;
  port.plugIn(second);
  expectCaption(connectedCaption);
  quit();
}

TEST_F(ReconnectTest, WithoutReconnectTheDeviceIsNotWaitedFor) {
  connectFirstDevice({"--no-reconnect"});
  first->unplug();
  expectCaption(selectPortCaption);
  PtyDevice second;
  port.plugIn(second);
  EXPECT_FALSE(second.waitUntilOpened(1s)) << "the viewer reconnected by itself";
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  const std::vector<std::string> lines = linesAfterTheListing();
  ASSERT_EQ(lines.size(), 1u) << process->standardOutput();
  EXPECT_EQ(lines[0].rfind("COM1: 0 frames, 0 not whole, 0 bytes in ", 0), 0u) << lines[0];
  quit();
}

}  // namespace
