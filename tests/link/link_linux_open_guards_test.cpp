// What the open of a port guards against on Linux, seen from outside the link: the port never
// becomes a controlling terminal, it is marked exclusive, and the modem lines are dropped. The
// last is watched at the one system call of that step, because a pseudo-terminal has no modem
// lines to look at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "link/line_settings.h"
#include "link/linux/termios_settings.h"
#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"

namespace {

// A session leader without a controlling terminal takes the first terminal it opens without
// O_NOCTTY as its own; a hang-up of the device would then send it SIGHUP.
TEST(OpenGuardsTest, PortNeverBecomesTheControllingTerminalOfTheSessionLeaderThatOpensIt) {
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 no controlling terminal, 1 the port became it, 2 and 3 the set-up failed.
    if (setsid() < 0) _exit(2);
    int code = 3;
    {
      SerialLink link;
      if (link.open(device.portName().c_str(), 115200, 0, 8) == LinkOpenResult::Ok) {
        const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        code = terminal < 0 ? 0 : 1;
        if (terminal >= 0) ::close(terminal);
      }
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the port became the controlling terminal; 2 or 3: the set-up failed";
}

// Root passes TIOCEXCL, so a second open shows nothing here; the flag itself can be read.
TEST(OpenGuardsTest, PortIsMarkedExclusiveWhileTheLinkHasItOpen) {
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  SerialLink link;
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  const int probe = ::open(device.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) {
    EXPECT_EQ(errno, EBUSY) << "only TIOCEXCL refuses this open of a port that is not locked";
  } else {
    int exclusive = 0;
    EXPECT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    ::close(probe);
  }
  link.stop();
  link.waitUntilFinished();

  // On a pseudo-terminal the mark outlives the close unless it is cleared: every later open but
  // root's, the viewer's own reconnect among them, would be refused.
  const int after = ::open(device.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(after, 0) << std::strerror(errno);
  int exclusive = -1;
  EXPECT_EQ(ioctl(after, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the port is still marked exclusive after the link let it go";
  ::close(after);
}

// A node that stands for another device at each open is refused before it is opened, by what it
// is, whatever its name: opened, /dev/ptmx gives a new master nobody sends on.
TEST(OpenGuardsTest, MultiplexersAreRefusedWithTheReason) {
  char folder[] = "/tmp/morqa-mux-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string aliased = std::string(folder) + "/port";
  ASSERT_EQ(symlink("/dev/ptmx", aliased.c_str()), 0);
  const std::string ptmxReason =
      "makes a new pseudo-terminal at each open, not a serial port: give the pseudo-terminal's own name (/dev/pts/N)";
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/ptmx", ptmxReason},
      {aliased, ptmxReason},
      {"/dev/tty", "stands for the terminal of whoever opens it, not a serial port"},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    SerialLink link;
    EXPECT_EQ(link.open(name.c_str(), 115200, 0, 8), LinkOpenResult::OpenFailed);
    EXPECT_EQ(link.lastFailure().reason, reason);
    EXPECT_EQ(link.lastFailure().systemError, 0);
  }
  unlink(aliased.c_str());
  rmdir(folder);
}

struct ModemLineCall {
  unsigned long request;
  int lines;
  bool operator==(const ModemLineCall&) const = default;
};

std::vector<ModemLineCall> modemLineCalls;
int answerError = 0;  // what the recorded request fails with; 0: it succeeds

int recordModemLines(int, unsigned long request, int* lines) {
  modemLineCalls.push_back({request, *lines});
  if (answerError != 0) {
    errno = answerError;
    return -1;
  }
  return 0;
}

struct ModemLineCase {
  const char* what;
  linkos::LineControl dtr;
  linkos::LineControl rts;
  int answer;
  std::vector<ModemLineCall> calls;
  bool accepted;
};

class ModemLineStepTest : public ::testing::TestWithParam<ModemLineCase> {};

TEST_P(ModemLineStepTest, LowersAndRaisesTheLinesAsAsked) {
  const ModemLineCase& c = GetParam();
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  const int port = ::open(device.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(port, 0);
  linkos::LineSettings settings = lineSettingsFor(115200, 0, 8);
  settings.dtr = c.dtr;
  settings.rts = c.rts;
  modemLineCalls.clear();
  answerError = c.answer;
  EXPECT_EQ(applyLineSettings(port, settings, recordModemLines), c.accepted);
  EXPECT_EQ(modemLineCalls, c.calls);
  ::close(port);
}

using linkos::LineControl;

INSTANTIATE_TEST_SUITE_P(
    Lines, ModemLineStepTest,
    ::testing::Values(
        ModemLineCase{
            "BothOffAsTheLinkAsks", LineControl::Off, LineControl::Off, 0, {{TIOCMBIC, TIOCM_DTR | TIOCM_RTS}}, true},
        ModemLineCase{
            "DtrOnRtsOff", LineControl::On, LineControl::Off, 0, {{TIOCMBIC, TIOCM_RTS}, {TIOCMBIS, TIOCM_DTR}}, true},
        ModemLineCase{"BothOn", LineControl::On, LineControl::On, 0, {{TIOCMBIS, TIOCM_DTR | TIOCM_RTS}}, true},
        // A device without modem lines, as a pseudo-terminal is, still takes the other settings.
        ModemLineCase{
            "NoModemLines", LineControl::Off, LineControl::Off, ENOTTY, {{TIOCMBIC, TIOCM_DTR | TIOCM_RTS}}, true},
        ModemLineCase{
            "LinesRefused", LineControl::Off, LineControl::Off, EIO, {{TIOCMBIC, TIOCM_DTR | TIOCM_RTS}}, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
