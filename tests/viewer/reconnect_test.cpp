// A device that goes away and comes back under the same name: the viewer waits for it without a
// key and without using the processor, connects again by itself, starts the new connection at a
// header, and says each step in one line on standard output; d, another port key, Escape and the
// close request end the wait. Each connection ends with its statistics line.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
    ASSERT_EQ(port.plugIn(), "");
    startViewer({{1, port.portName()}, {2, other.portName()}}, arguments);
    press("1");
    expectCaption(connectedCaption);
  }

  std::string goneLine() const {
    return "COM1 (" + port.portName() + "): " + unpluggedReason + "; waiting for it to come back\n";
  }
  std::string backLine() const { return "COM1 (" + port.portName() + "): back, connected\n"; }

  void unplugFirstDevice() {
    first().unplug();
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

  // The device behind key 1 now.
  DeviceSide& first() { return *port.present(); }

  ReturningDevice port{ReturningDevice::Return::relinked};
  DeviceSide other;  // behind key 2
};

TEST_F(ReconnectTest, DeviceBackUnderTheSameNameIsConnectedAgainWithoutAKey) {
  connectFirstDevice();
  sendFrame(first(), 320, 240, paletteSweep());
  expectWindowShowsTheFrames();
  unplugFirstDevice();

  ASSERT_EQ(port.plugIn(), "");
  DeviceSide& second = *port.present();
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
  sendFrame(first(), 320, 240, filled(320, 240, 0x07));
  expectWindowShowsTheFrames();
  // The device goes after the header and 600 of 1,200 codes, once the viewer has taken them.
  const std::vector<std::uint8_t> cut = wireFrame(40, 30, filled(40, 30, 0x6C));
  ASSERT_TRUE(first().send(std::vector<std::uint8_t>(cut.begin(), cut.begin() + 4 + 600)));
  EXPECT_NE(statisticsLineOnceItCounts(76805 + 4 + 600), "");
  unplugFirstDevice();

  ASSERT_EQ(port.plugIn(), "");
  DeviceSide& second = *port.present();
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
  ASSERT_TRUE(first().send(std::vector<std::uint8_t>(frame.end() - 1000, frame.end())));
  sendFrame(first(), 40, 30, filled(40, 30, 0xBC));
  expectWindowShowsTheFrames();
  sendFrame(first(), 20, 10, filled(20, 10, 0x3C));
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
  ASSERT_TRUE(first().send(stream));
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
  // The list of ports on screen is watched all the time.
  const int listWatches = inotifyDescriptors(process->pid());
  unplugFirstDevice();
  EXPECT_EQ(inotifyDescriptors(process->pid()), listWatches + 1) << "no watch while waiting";
  switch (GetParam()) {
    case WaitEnder::DisconnectKey:
      press("d");
      break;
    case WaitEnder::OtherPortKey:
      press("2");
      EXPECT_TRUE(waitUntilOpened(other, 5s)) << "key 2 did not open its port";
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
  ASSERT_EQ(port.plugIn(), "");
  DeviceSide& second = *port.present();
  EXPECT_FALSE(waitUntilOpened(second, 1s)) << "the wait went on";
  EXPECT_EQ(inotifyDescriptors(process->pid()), listWatches) << "the watch was left open";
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
  ASSERT_EQ(port.plugIn(), "");
  expectCaption(connectedCaption);
  quit();
}

TEST_F(ReconnectTest, WithoutReconnectTheDeviceIsNotWaitedFor) {
  connectFirstDevice({"--no-reconnect"});
  first().unplug();
  expectCaption(selectPortCaption);
  ASSERT_EQ(port.plugIn(), "");
  DeviceSide& second = *port.present();
  EXPECT_FALSE(waitUntilOpened(second, 1s)) << "the viewer reconnected by itself";
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  const std::vector<std::string> lines = linesAfterTheListing();
  ASSERT_EQ(lines.size(), 1u) << process->standardOutput();
  EXPECT_EQ(lines[0].rfind("COM1: 0 frames, 0 not whole, 0 bytes in ", 0), 0u) << lines[0];
  quit();
}

// How a device comes back through a link, as udev and a user make links: the link itself stays
// and the name it points to appears again, the link is made anew by a rename into place, or the
// link's folder goes with the last device in it and comes back with the next (/dev/serial/by-id).
enum class LinkReturn { TargetMadeAgain, LinkRenamedIntoPlace, FolderGoneAndBack };

class LinkReturnTest : public PortCommandsTest, public ::testing::WithParamInterface<LinkReturn> {
 protected:
  void SetUp() override {
    PortCommandsTest::SetUp();
    for (std::string* folder : {&linkFolder, &targetFolder, &sideFolder}) {
      char made[] = "/tmp/morqa-links-XXXXXX";
      ASSERT_NE(mkdtemp(made), nullptr);
      *folder = made;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    for (const std::string& folder : {linkFolder, targetFolder, sideFolder})
      std::filesystem::remove_all(folder, ignored);
  }

  std::string linkFolder, targetFolder, sideFolder;
};

TEST_P(LinkReturnTest, DeviceBackThroughTheLinkIsConnectedByItself) {
  namespace fs = std::filesystem;
  const fs::path link = fs::path(linkFolder) / "by-id" / "port";
  const fs::path target = fs::path(targetFolder) / "ttyUSB0";  // as a device node comes and goes
  auto first = std::make_unique<DeviceSide>();
  fs::create_symlink(terminalPathOf(*first), target);
  fs::create_directory(link.parent_path());
  fs::create_symlink(target, link);
  startViewer({{1, link.string()}});
  press("1");
  expectCaption(connectedCaption);
  first->unplug();
  fs::remove(target);
  expectCaption(selectPortCaption);
  ASSERT_TRUE(waitForOutput("; waiting for it to come back\n")) << process->standardOutput();
  // Once the viewer watches the folder, so that the watch itself must follow it up and down.
  if (GetParam() == LinkReturn::FolderGoneAndBack) fs::remove_all(link.parent_path());

  DeviceSide second;
  // The new terminal's making is a sign of its own (its folder is watched too); once the viewer has
  // looked and found nothing yet, only the step below can tell it the device is back.
  std::this_thread::sleep_for(500ms);
  switch (GetParam()) {
    case LinkReturn::TargetMadeAgain:
      // Only the target's folder changes: a watch on the link's folder alone never sees it.
      fs::create_symlink(terminalPathOf(second), target);
      break;
    case LinkReturn::LinkRenamedIntoPlace: {
      // Made elsewhere and moved over the old link: the link's folder sees nothing made, only a
      // name moved into it.
      const fs::path made = fs::path(sideFolder) / "port";
      fs::create_symlink(terminalPathOf(second), made);
      std::this_thread::sleep_for(500ms);
      fs::rename(made, link);
      break;
    }
    case LinkReturn::FolderGoneAndBack:
      fs::create_directory(link.parent_path());
      fs::create_symlink(terminalPathOf(second), link);
      break;
  }
  expectCaption(connectedCaption);
  EXPECT_TRUE(waitForOutput("COM1 (" + link.string() + "): back, connected\n")) << process->standardOutput();
  sendFrame(second, 40, 30, filled(40, 30, 0xBC));
  expectWindowShowsTheFrames();
  quit();
}

INSTANTIATE_TEST_SUITE_P(Returns, LinkReturnTest,
                         ::testing::Values(LinkReturn::TargetMadeAgain, LinkReturn::LinkRenamedIntoPlace,
                                           LinkReturn::FolderGoneAndBack),
                         [](const auto& info) {
                           switch (info.param) {
                             case LinkReturn::TargetMadeAgain:
                               return "TargetMadeAgain";
                             case LinkReturn::LinkRenamedIntoPlace:
                               return "LinkRenamedIntoPlace";
                             case LinkReturn::FolderGoneAndBack:
                               break;
                           }
                           return "FolderGoneAndBack";
                         });

// Another program's terminal, made to get a given /dev/pts number: the numbers below it are
// filled and held, one above it means another holds it for now.
class OtherProgramsTerminal {
 public:
  explicit OtherProgramsTerminal(const std::string& wanted) {
    std::vector<std::pair<int, int>> fillers;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         path != wanted && std::chrono::steady_clock::now() < deadline;) {
      int m = -1, s = -1;
      char name[128] = {};
      if (openpty(&m, &s, name, nullptr, nullptr) != 0) break;
      if (name == wanted) {
        master = m, slave = s, path = name;
      } else if (std::stoi(std::string(name).substr(std::string("/dev/pts/").size())) <
                 std::stoi(wanted.substr(std::string("/dev/pts/").size()))) {
        fillers.emplace_back(m, s);
      } else {
        close(s), close(m);
        std::this_thread::sleep_for(10ms);
      }
    }
    for (const auto& [m, s] : fillers) close(s), close(m);
  }
  ~OtherProgramsTerminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  OtherProgramsTerminal(const OtherProgramsTerminal&) = delete;
  OtherProgramsTerminal& operator=(const OtherProgramsTerminal&) = delete;

  std::string path;
  int master = -1;  // where the user types
  int slave = -1;   // where the program reads
};

enum class PtyName { Bare, UnchangedLink };

class ReusedPtyTest : public ReconnectTest, public ::testing::WithParamInterface<PtyName> {};

// The number of a pseudo-terminal goes to the next terminal anyone makes: a viewer that opened it
// again would set another program's line raw and eat what its user types.
TEST_P(ReusedPtyTest, AnotherProgramsTerminalUnderTheOldNumberIsLeftAlone) {
  namespace fs = std::filesystem;
  auto device = std::make_unique<DeviceSide>();
  const std::string number = terminalPathOf(*device);
  std::string name = number;
  if (GetParam() == PtyName::UnchangedLink) {
    name = (fs::path(port.portName()).parent_path() / "pts-link").string();
    fs::create_symlink(number, name);
  }
  startViewer({{1, name}});
  press("1");
  expectCaption(connectedCaption);
  device->unplug();
  expectCaption(selectPortCaption);
  const std::string label = GetParam() == PtyName::Bare ? "COM1 (" + number + ")" : "COM1 (" + name + ")";
  const std::string waitingLine =
      GetParam() == PtyName::Bare
          ? label + ": " + unpluggedReason +
                "; a pseudo-terminal's number goes to the next terminal anyone opens, so it is not opened again by "
                "itself: press 1 when the device is back\n"
          : label + ": " + unpluggedReason + "; waiting for it to come back\n";
  EXPECT_TRUE(waitForOutput(waitingLine)) << process->standardOutput();

  OtherProgramsTerminal other(number);
  ASSERT_EQ(other.path, number) << "the number did not come free again";
  termios before{};
  ASSERT_EQ(tcgetattr(other.slave, &before), 0);
  const std::string typed = "ls -la\n";
  ASSERT_EQ(::write(other.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  if (GetParam() == PtyName::UnchangedLink) {
    // Something changes beside the link, so that the viewer looks at what it leads to now.
    std::ofstream(fs::path(name).parent_path() / "unrelated") << "\n";
    EXPECT_TRUE(waitForOutput(label + ": a pseudo-terminal (" + number +
                              "), under the link that named the device that left is there now, not the device that "
                              "left; still waiting\n"))
        << process->standardOutput();
  }
  std::this_thread::sleep_for(1s);  // room for a viewer that would open it

  termios after{};
  ASSERT_EQ(tcgetattr(other.slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  int exclusive = -1;
  EXPECT_EQ(ioctl(other.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  fcntl(other.slave, F_SETFL, fcntl(other.slave, F_GETFL) | O_NONBLOCK);
  char got[64] = {};
  const ssize_t read = ::read(other.slave, got, sizeof got);
  EXPECT_EQ(std::string(got, read > 0 ? static_cast<std::size_t>(read) : 0), typed) << "the typed line was eaten";
  EXPECT_EQ(windowCaption(window), selectPortCaption);
  EXPECT_EQ(process->standardOutput().find("back, connected"), std::string::npos);
  quit();
}

INSTANTIATE_TEST_SUITE_P(Names, ReusedPtyTest, ::testing::Values(PtyName::Bare, PtyName::UnchangedLink),
                         [](const auto& info) { return info.param == PtyName::Bare ? "Bare" : "UnchangedLink"; });

}  // namespace
