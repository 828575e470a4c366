#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <utility>

#include "port_test_fixture.h"

namespace {

using namespace std::chrono_literals;

const std::string& selectPort = selectPortCaption;
const std::string& connected = connectedCaption;

TEST_F(PortCommandsTest, KeyOneShowsTheDeviceScreenFrameByFrame) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  expectCaption(selectPort);

  press("1");
  expectCaption(connected);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();

  // A smaller frame repaints its own top-left rectangle and leaves the rest as it was.
  std::vector<std::uint8_t> small(40 * 30);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = static_cast<std::uint8_t>(0x4A + (i % 5) * 16);
  sendFrame(device, 40, 30, small);
  expectWindowShowsTheFrames();
  quit();
}

// A line speed as a number of baud, so that a failure reads as the speed it is; -1 for the rest.
long baudOf(speed_t code) {
  constexpr std::pair<speed_t, long> known[] = {{B1200, 1200},   {B2400, 2400},     {B4800, 4800},
                                                {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                                                {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  for (const auto& [knownCode, baud] : known)
    if (knownCode == code) return baud;
  return -1;
}

// The line starts out as unlike the device's as it can be (slow, seven bits with even parity and
// two stop bits, cooked, both kinds of flow control), so that every setting read back is one the
// key made.
TEST_F(PortCommandsTest, KeyOpensThePortAt115200EightNOneRawWithoutFlowControl) {
  DeviceSide device;
  termios wrong{};
  cfsetispeed(&wrong, B1200);
  cfsetospeed(&wrong, B1200);
  wrong.c_cflag |= CS7 | PARENB | CSTOPB | CRTSCTS | CREAD;
  wrong.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INLCR;
  wrong.c_oflag = OPOST | ONLCR;
  wrong.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  wrong.c_cc[VMIN] = 0;
  wrong.c_cc[VTIME] = 5;
  ASSERT_TRUE(setLineOf(device, wrong));
  startViewer({{1, device.portName()}});
  press("1");
  expectCaption(connected);

  const std::optional<termios> line = lineOf(device);
  ASSERT_TRUE(line);
  EXPECT_EQ(baudOf(cfgetospeed(&*line)), 115200);
  EXPECT_EQ(baudOf(cfgetispeed(&*line)), 115200);
  EXPECT_EQ(line->c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(line->c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line->c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(line->c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INLCR), 0u);
  EXPECT_EQ(line->c_oflag & OPOST, 0u);
  EXPECT_EQ(line->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // Each read waits for a byte rather than returning none, which would read as a hang-up.
  EXPECT_EQ(line->c_cc[VMIN], 1);
  EXPECT_EQ(line->c_cc[VTIME], 0);
  quit();
}

class BaudRateTest : public PortCommandsTest, public ::testing::WithParamInterface<std::uint32_t> {};

// A standard rate goes through termios, any other through termios2; the device reads the rate
// itself back either way, the frames still arrive, and the listing and the statistics say it.
TEST_P(BaudRateTest, KeyOpensThePortAtTheRateGivenAndSaysIt) {
  const std::string baud = std::to_string(GetParam());
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--baud", baud});
  ASSERT_TRUE(waitForOutput("ports open at " + baud + " baud 8N1\nkey 1: "));
  press("1");
  expectCaption(connected);
  const std::optional<LineSpeed> speed = speedOf(device);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->output, GetParam());
  EXPECT_EQ(speed->input, GetParam());
  EXPECT_EQ(lineOf(device)->c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t(CS8));

  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();
  press("i");
  EXPECT_TRUE(waitForOutput(" kB/s at " + baud + " baud)\n")) << process->standardOutput();
  quit();
}

INSTANTIATE_TEST_SUITE_P(Rates, BaudRateTest, ::testing::Values(921600u, 250000u),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

TEST_F(PortCommandsTest, DisconnectClosesThePortAndASecondDisconnectDoesNothing) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  press("1");
  expectCaption(connected);
  EXPECT_TRUE(waitUntilOpened(device, 5s));

  press("d");
  expectCaption(selectPort);
  EXPECT_TRUE(waitUntilHungUp(device, 5s)) << "the port is still open";

  // The port is free again: the same key opens it and the stream goes on.
  press("1");
  expectCaption(connected);
  sendFrame(device, 320, 240, filled(320, 240, 0x3C));
  expectWindowShowsTheFrames();

  press("d");
  expectCaption(selectPort);
  EXPECT_TRUE(waitUntilHungUp(device, 5s));
  press("d");
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPort);
  EXPECT_EQ(process->standardError(), "");
  quit();
}

TEST_F(PortCommandsTest, WithoutReconnectAnUnpluggedDeviceRestoresTheCaptionAndTheKeyConnectsAgain) {
  ReturningDevice port(ReturningDevice::Return::relinked);
  ASSERT_EQ(port.plugIn(), "");
  startViewer({{1, port.portName()}}, {"--no-reconnect"});
  press("1");
  expectCaption(connected);

  port.unplug();
  expectCaption(selectPort);

  // Back under the same name, the device waits for the key.
  ASSERT_EQ(port.plugIn(), "");
  DeviceSide& second = *port.present();
  EXPECT_FALSE(waitUntilOpened(second, 1s)) << "the viewer reconnected by itself";
  EXPECT_EQ(windowCaption(window), selectPort);
  press("1");
  expectCaption(connected);
  sendFrame(second, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();
  quit();
}

struct AbsentPortCase {
  const char* name;
  int key;
  std::string device;  // written as an empty file when it is under /tmp
  std::string reason;
};

class AbsentPortTest : public PortCommandsTest, public ::testing::WithParamInterface<AbsentPortCase> {};

TEST_P(AbsentPortTest, LeavesTheCaptionAndSaysWhyOnOneLine) {
  const AbsentPortCase& c = GetParam();
  if (c.device.rfind("/tmp/", 0) == 0) std::ofstream(c.device).put('\n');
  startViewer({{c.key, c.device}});
  expectCaption(selectPort);

  press(std::to_string(c.key));
  const std::string line = "COM" + std::to_string(c.key) + " (" + c.device + "): " + c.reason + "\n";
  // The line comes once the key has been acted on, which a busy machine may delay.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (process->standardError() != line && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(process->standardError(), line);
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPort);

  // d releases the failed link and shows or says nothing more.
  press("d");
  expectStillRunning();
  EXPECT_EQ(windowCaption(window), selectPort);
  EXPECT_EQ(process->standardError(), line);
  quit();
  std::filesystem::remove(c.device);
}

INSTANTIATE_TEST_SUITE_P(Ports, AbsentPortTest,
                         ::testing::Values(AbsentPortCase{"NoSuchDevice", 5, noDevice(5), "No such file or directory"},
                                           AbsentPortCase{"PlainFile", 6, "/tmp/morqa-test-not-a-port",
                                                          "not a serial port"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortCommandsTest, SwitchingPortsFeedsTheWindowFromTheNewDeviceOnly) {
  DeviceSide first, second;
  startViewer({{1, first.portName()}, {2, second.portName()}});
  press("1");
  expectCaption(connected);
  sendFrame(first, 320, 240, filled(320, 240, 0x1A));
  expectWindowShowsTheFrames();

  press("2");
  EXPECT_TRUE(waitUntilHungUp(first, 5s)) << "the first port is still open";
  EXPECT_TRUE(waitUntilOpened(second, 5s)) << "the second port was not opened";
  expectCaption(connected);

  // Whatever the first device still sends goes nowhere.
  first.send(wireFrame(320, 240, filled(320, 240, 0x6C)), 200ms);
  sendFrame(second, 320, 240, filled(320, 240, 0xBC));
  expectWindowShowsTheFrames();
  expectStillRunning();
  EXPECT_EQ(differences(screenshotOf(window), expected.pixels), "");
  quit();
}

TEST_F(PortCommandsTest, CloseRequestWhileConnectedDisconnectsAndExits) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  press("1");
  expectCaption(connected);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();

  sendCloseRequest(window);
  expectExitStatus(0);
  EXPECT_TRUE(waitUntilHungUp(device, 1s));
  EXPECT_EQ(process->standardError(), "");
}

// The first line the simulator prints names the pseudo-terminal it streams to.
std::string simulatorDevice(const ChildProcess& simulator) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string output = simulator.standardOutput();
    const std::size_t end = output.find('\n');
    if (output.rfind("device: ", 0) == 0 && end != std::string::npos) return output.substr(8, end - 8);
    std::this_thread::sleep_for(10ms);
  }
  return "";
}

TEST_F(PortCommandsTest, EscapeWhileStreamingEndsTheProgramAtOnce) {
  // Each round quits at another moment of the stream: in the middle of a frame, while one is
  // being handed to the window, between two.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess simulator(MORQA_SIM_PATH, {}, {"--pty", "--fast", "--scene", "motion", "--scene", "sizes"});
    const std::string device = simulatorDevice(simulator);
    ASSERT_NE(device, "") << simulator.standardError();
    startViewer({{1, device}});
    press("1");
    expectCaption(connected);
    const auto streaming = waitForScreenshot(
        window,
        [](const Screenshot& s) {
          return std::any_of(s.pixels.begin(), s.pixels.end(), [](std::uint32_t pixel) { return pixel != 0; });
        },
        10s);
    ASSERT_TRUE(streaming) << "no frame arrived";
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * round));

    press("Escape");
    const auto status = process->waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "Escape did not end the program";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(process->standardError(), "");
  }
}

TEST_F(PortCommandsTest, ListsWhatEachKeyOpensAtStartUp) {
  DeviceSide device;
  startViewer({{1, device.portName()}, {2, "/dev/morqa-test-elsewhere"}});
  std::string expectedListing = "ports open at 115200 baud 8N1\n";
  for (int key = 1; key <= 8; ++key) {
    const std::string path = key == 1 ? device.portName() : key == 2 ? "/dev/morqa-test-elsewhere" : noDevice(key);
    const std::string n = std::to_string(key);
    expectedListing += "key " + n + ": COM" + n + " = " + path + " (chosen by MORQA_COM" + n + ")\n";
  }
  // Shown while the program waits for a key, not only once it has ended.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (process->standardOutput() != expectedListing && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(process->standardOutput(), expectedListing);
  EXPECT_FALSE(waitUntilOpened(device, 0ms)) << "listing the keys opened a port";
  quit();
  EXPECT_EQ(process->standardOutput(), expectedListing);
}

}  // namespace
