/*
 * Puts a terminal descriptor into raw 8N1 mode at 115200 baud, returning false if a call fails.
 */
#include "tools/line_settings.h"

#include <termios.h>

bool applyDeviceLineSettings(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  // Frame bytes may equal the XON and XOFF characters, so software flow control must be off.
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::cfsetispeed(&settings, B115200) != 0 || ::cfsetospeed(&settings, B115200) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}
