// The real simulator streaming to pseudo-terminals, read from the far end as a viewer would.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "chart_check.h"
#include "sim_process.h"
#include "test_files.h"
#include "tests/support/line_speed.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t chartBytes = 4 + 320 * 240 + 1;
constexpr auto patience = 30s;  // only reached when something is broken

// Reads until `count` bytes have come, the line ends, or time runs out.
Bytes readBytes(int fd, std::size_t count, Clock::time_point* lastByteAt = nullptr) {
  Bytes got;
  const auto deadline = Clock::now() + patience;
  std::array<std::uint8_t, 8192> chunk{};
  while (got.size() < count && Clock::now() < deadline) {
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk.begin(), chunk.begin() + n);
    if (lastByteAt) *lastByteAt = Clock::now();
  }
  return got;
}

std::string devicePath(SimProcess& sim) {
  const auto line = sim.readOutputLine(patience);
  if (!line || line->rfind("device: /dev/pts/", 0) != 0) {
    ADD_FAILURE() << "first line was not 'device: PATH': " << line.value_or("(none)");
    return {};
  }
  return line->substr(8);
}

int openAsViewer(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

TEST(SimOnItsOwnPty, DeliversAWholeChartFrameToTheReaderThenHangsUp) {
  SimProcess sim({"--scene", "chart", "--frames", "1", "--fast"});
  const std::string path = devicePath(sim);
  ASSERT_FALSE(path.empty());
  const int fd = openAsViewer(path);
  ASSERT_GE(fd, 0) << path;

  expectChartOnWire(readBytes(fd, chartBytes));
  const SimRun run = sim.finish(patience);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(readBytes(fd, 1).empty()) << "bytes after the last frame";
  ::close(fd);
}

// The first reader leaves mid-frame with bytes still queued for it. The next must not get
// those: it starts at a header, or a viewer would draw the rest of a frame as a new one.
TEST(SimOnItsOwnPty, NextReaderStartsAtAHeaderAfterOneLeftMidFrame) {
  SimProcess sim({"--scene", "chart", "--fast"});
  const std::string path = devicePath(sim);
  ASSERT_FALSE(path.empty());

  const int first = openAsViewer(path);
  ASSERT_GE(first, 0);
  ASSERT_EQ(readBytes(first, 1000).size(), 1000u);
  ::close(first);
  ASSERT_TRUE(sim.waitForError("reader closed", patience));

  const int second = openAsViewer(path);
  ASSERT_GE(second, 0);
  expectChartOnWire(readBytes(second, chartBytes));
  sim.signal(SIGTERM);
  const SimRun run = sim.finish(patience);
  EXPECT_EQ(run.status, 0) << run.err;
  ::close(second);
}

TEST(SimOnItsOwnPty, PacesAPictureAtTheLineRate) {
  // 80x60 of a palette green (code 0x6C): 4805 bytes, 0.42 s on the line.
  TempDir dir;
  std::string ppm = "P6 80 60 255\n";
  for (int i = 0; i < 80 * 60; ++i) ppm += std::string{'\x32', '\xA2', '\x3A'};
  writeText(dir.path("green.ppm"), ppm);

  SimProcess sim({dir.path("green.ppm"), "--once"});
  const std::string path = devicePath(sim);
  ASSERT_FALSE(path.empty());
  const int fd = openAsViewer(path);
  ASSERT_GE(fd, 0);
  const Bytes first = readBytes(fd, 1);
  const auto firstByteAt = Clock::now();
  auto lastByteAt = firstByteAt;
  const Bytes rest = readBytes(fd, 4804, &lastByteAt);

  ASSERT_EQ(first.size() + rest.size(), 4805u);
  EXPECT_EQ(first[0], 0x00);
  EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 3), (Bytes{0x50, 0x00, 0x3C}));
  EXPECT_EQ(std::count(rest.begin() + 3, rest.end() - 1, 0x6C), 80 * 60);
  EXPECT_EQ(rest.back(), 0xFF);
  // A generous floor: at most twice the line's rate, never a flood (a burst takes < 1 ms).
  const double seconds = std::chrono::duration<double>(lastByteAt - firstByteAt).count();
  EXPECT_GT(seconds, (4805.0 - 2 * 64) / 11520 / 2) << "4805 bytes in " << seconds << " s";
  EXPECT_EQ(sim.finish(patience).status, 0);
  ::close(fd);
}

struct StopCase {
  int signal;
  bool withReader;
};

class SimStops : public testing::TestWithParam<StopCase> {};

TEST_P(SimStops, CleanlyOnSignal) {
  SimProcess sim({});
  const std::string path = devicePath(sim);
  ASSERT_FALSE(path.empty());
  int fd = -1;
  if (GetParam().withReader) {
    fd = openAsViewer(path);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sim.waitForError("streaming", patience));
    ASSERT_FALSE(readBytes(fd, 10).empty());
  } else {
    ASSERT_TRUE(sim.waitForError("waiting for a reader to open " + path, patience));
  }
  sim.signal(GetParam().signal);
  const SimRun run = sim.finish(patience);
  EXPECT_EQ(run.status, 0) << run.err;
  if (fd >= 0) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimStops,
                         testing::Values(StopCase{SIGINT, false}, StopCase{SIGTERM, false}, StopCase{SIGINT, true},
                                         StopCase{SIGTERM, true}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.signal == SIGINT ? "Interrupt" : "Terminate") +
                                  (info.param.withReader ? "WhileStreaming" : "WhileWaiting");
                         });

// A port named by path: here the far end of a pseudo-terminal the test owns.
class SimOnAPort : public testing::Test {
 protected:
  int controller = -1;
  int port = -1;
  std::string portPath;

  void SetUp() override {
    ASSERT_EQ(::openpty(&controller, &port, nullptr, nullptr, nullptr), 0);
    std::array<char, 128> name{};
    ASSERT_EQ(::ttyname_r(port, name.data(), name.size()), 0);
    portPath = name.data();
  }
  void TearDown() override {
    if (controller >= 0) ::close(controller);
    if (port >= 0) ::close(port);
  }
};

// The chart holds codes a cooked line would change or swallow: 0x0A and 0x0D (newline
// translation), 0x11 and 0x13 (XON/XOFF), 0x80 and up (stripping of the eighth bit).
TEST_F(SimOnAPort, SetsTheLineRawAt115200EightNOneAndDeliversEveryByte) {
  SimProcess sim({"--port", portPath, "--scene", "chart", "--once", "--fast"});
  expectChartOnWire(readBytes(controller, chartBytes));
  const SimRun run = sim.finish(patience);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  termios line{};
  ASSERT_EQ(::tcgetattr(port, &line), 0);
  EXPECT_EQ(::cfgetospeed(&line), B115200);
  EXPECT_EQ(::cfgetispeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INLCR), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

class SimOnAPortAtARate : public SimOnAPort, public testing::WithParamInterface<std::uint32_t> {};

// 921600 has a B-constant, 250000 only termios2: the port reads back the rate itself either way.
TEST_P(SimOnAPortAtARate, SetsThePortToTheRateGiven) {
  const std::string baud = std::to_string(GetParam());
  SimProcess sim({"--port", portPath, "--scene", "chart", "--once", "--fast", "--baud", baud});
  expectChartOnWire(readBytes(controller, chartBytes));
  const SimRun run = sim.finish(patience);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto speed = lineSpeedOf(port);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->output, GetParam());
  EXPECT_EQ(speed->input, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rates, SimOnAPortAtARate, testing::Values(921600u, 250000u),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

}  // namespace
