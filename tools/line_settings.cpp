/*
 * Puts a terminal descriptor into raw mode at a requested rate, in two stages. termios takes the
 * mode and, where a B-constant exists, the speed; any other rate goes in afterwards through
 * setAnySpeed and is read back to check it.
 */
#include "tools/line_settings.h"

#include <termios.h>

#include <cerrno>

#include "link/linux/any_speed.h"

namespace {

// The B-constant of a standard rate, or 0 for one that has none.
speed_t standardSpeed(std::uint32_t baud) {
  struct Known {
    std::uint32_t baud;
    speed_t code;
  };
  constexpr Known known[] = {{9600, B9600},      {19200, B19200},     {38400, B38400},     {57600, B57600},
                             {115200, B115200},  {230400, B230400},   {460800, B460800},   {500000, B500000},
                             {921600, B921600},  {1000000, B1000000}, {2000000, B2000000}, {3000000, B3000000},
                             {4000000, B4000000}};
  for (const Known& k : known)
    if (k.baud == baud) return k.code;
  return 0;
}

}  // namespace

bool applyDeviceLineSettings(int fd, std::uint32_t baud) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  const speed_t code = standardSpeed(baud);
  // A rate such as 250000 has no entry in the table, so a valid placeholder carries the raw mode
  // through tcsetattr and the wanted rate replaces it below.
  const speed_t standIn = code != 0 ? code : B38400;
  if (::cfsetispeed(&settings, standIn) != 0 || ::cfsetospeed(&settings, standIn) != 0) return false;
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  if (code != 0) return true;
  std::uint32_t taken = 0;
  if (!setAnySpeed(fd, baud) || !readAnySpeed(fd, taken)) return false;
  // A line that settled on another rate counts as a refusal; errno is set here because no call has
  // failed.
  if (taken != baud) {
    errno = EINVAL;
    return false;
  }
  return true;
}
