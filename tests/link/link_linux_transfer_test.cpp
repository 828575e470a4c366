// Linux-only views of transfers: the processor time of an idle worker, and a write that must wait
// for room on the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

namespace {

using namespace std::chrono_literals;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class LinuxTransferTest : public RecordedLinkTest {
 protected:
  void SetUp() override {
    RecordedLinkTest::SetUp();
    ASSERT_EQ(device.problem(), "");
    recorder::install(link);
  }
  DeviceSide device{DeviceSide::StartingLine::asTheKernelMakesIt};
  SerialLink link;
};

TEST_F(LinuxTransferTest, IdleWorkerUsesNoProcessorTime) {
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok);
  ASSERT_TRUE(recorder::waitForOpened());
  const double before = processCpuSeconds();
  std::this_thread::sleep_for(1s);
  const double used = processCpuSeconds() - before;
  EXPECT_LT(used, 0.050) << "the process used " << used * 1000 << " ms of processor time in one idle second";
  // Still waiting with its read outstanding, not stuck.
  ASSERT_TRUE(device.send({0x33}));
  EXPECT_TRUE(recorder::waitForBytes(1));
  EXPECT_EQ(recorder::opened(), 1);
}

TEST_F(LinuxTransferTest, WriteThatMustWaitForRoomCompletesLaterOnce) {
  // Fill the line towards the device through a second descriptor, opened before the link makes
  // the port exclusive, until the driver takes no more.
  const int filler = ::open(device.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0) << std::strerror(errno);
  // Raw first, as the link will leave it: output processing changes how much the line holds.
  termios raw{};
  ASSERT_EQ(tcgetattr(filler, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(filler, TCSANOW, &raw), 0);
  // The kernel moves written bytes on to the device's end a little later, making room again:
  // the line is full once three pauses in a row have freed nothing.
  std::size_t filled = 0;
  const std::vector<std::uint8_t> block(4096, 'x');
  for (int quietPauses = 0; quietPauses < 3;) {
    const std::size_t before = filled;
    for (ssize_t put; (put = ::write(filler, block.data(), block.size())) > 0;) {
      filled += static_cast<std::size_t>(put);
    }
    ASSERT_EQ(errno, EAGAIN);
    quietPauses = filled == before ? quietPauses + 1 : 0;
    std::this_thread::sleep_for(20ms);
  }

  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  ASSERT_TRUE(recorder::waitForOpened());
  link.sendByte(0x41);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder::writesDone(), 0) << "the write reported done while the line was full";

  const std::vector<std::uint8_t> got = device.receive(filled + 1, 2s);
  ASSERT_EQ(got.size(), filled + 1);
  EXPECT_EQ(got.back(), 0x41);
  EXPECT_TRUE(recorder::waitForWritesDone(1));
  EXPECT_TRUE(device.receive(1, 200ms).empty());
  link.stop();
  link.waitUntilFinished();
  EXPECT_EQ(recorder::writesDone(), 1);
  ::close(filler);
}

}  // namespace
