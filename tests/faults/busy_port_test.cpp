// A port another process holds: opening it fails with the reason a user can act on, and it opens
// once that process has let go of it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/linux/system_failure.h"
#include "link/serial_link.h"
#include "tests/support/device_side.h"

namespace {

// The other program: opens the port as the viewer does, says whether it got it, and holds it
// until its command pipe closes.
[[noreturn]] void holdPort(const std::string& name, int report, int command) {
  SerialLink link;
  const char answer = link.open(name.c_str(), 115200, 0, 8) == LinkOpenResult::Ok ? 'y' : 'n';
  (void)!::write(report, &answer, 1);
  char ignored;
  while (::read(command, &ignored, 1) > 0) {
  }
  _exit(0);  // the port goes with the process, as when a program ends
}

TEST(BusyPortTest, PortHeldByAnotherProcessIsBusyUntilItLetsGo) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  int report[2];
  int command[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(command), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(report[0]);
    ::close(command[1]);
    holdPort(device.portName(), report[1], command[0]);
  }
  ::close(report[1]);
  ::close(command[0]);

  pollfd answerReady{report[0], POLLIN, 0};
  ASSERT_EQ(poll(&answerReady, 1, 10000), 1) << "the other process did not answer";
  char answer = 0;
  ASSERT_EQ(::read(report[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y') << "the other process could not open the port";

  SerialLink link;
  EXPECT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::OpenFailed);
  EXPECT_EQ(link.lastFailure().reason, busyReason);
  EXPECT_EQ(link.lastFailure().device, device.portName());

  ::close(command[1]);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(report[0]);
  EXPECT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
}

}  // namespace
