#include "link/linux/termios_settings.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>

#include "link/linux/any_speed.h"

namespace {

struct Speed {
  std::uint32_t baud;
  speed_t code;
};

constexpr Speed speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool speedCode(std::uint32_t baud, speed_t& code) {
  for (const Speed& speed : speeds) {
    if (speed.baud == baud) {
      code = speed.code;
      return true;
    }
  }
  return false;
}

bool sizeBits(std::uint8_t byteSize, tcflag_t& bits) {
  switch (byteSize) {
    case 5:
      bits = CS5;
      return true;
    case 6:
      bits = CS6;
      return true;
    case 7:
      bits = CS7;
      return true;
    case 8:
      bits = CS8;
      return true;
    default:
      return false;
  }
}

// What termios cannot express is refused rather than silently left out: DSR flow control and DSR
// gating, parity-error replacement, null discarding, abort on error, 1.5 stop bits, mark and space
// parity, and DTR or RTS handshaking.
bool expressible(const linkos::LineSettings& s) {
  using linkos::LineControl;
  return s.binary && !s.dsrOutputFlow && !s.dsrGatesInput && !s.replaceParityErrors && !s.discardNulls &&
         !s.abortOnError && s.stopBits != linkos::StopBits::OneAndHalf && s.parity <= linkos::Parity::Even &&
         (s.dtr == LineControl::Off || s.dtr == LineControl::On) &&
         (s.rts == LineControl::Off || s.rts == LineControl::On);
}

// Drops (or raises) DTR and RTS as asked. Pseudo-terminals have no modem lines and answer ENOTTY.
bool applyModemLines(int fd, const linkos::LineSettings& s, ModemLineRequest request) {
  using linkos::LineControl;
  int lower = (s.dtr == LineControl::Off ? TIOCM_DTR : 0) | (s.rts == LineControl::Off ? TIOCM_RTS : 0);
  int raise = (s.dtr == LineControl::On ? TIOCM_DTR : 0) | (s.rts == LineControl::On ? TIOCM_RTS : 0);
  auto change = [fd, request](unsigned long which, int& lines) {
    return lines == 0 || request(fd, which, &lines) == 0 || errno == ENOTTY;
  };
  return change(TIOCMBIC, lower) && change(TIOCMBIS, raise);
}

}  // namespace

int requestModemLines(int fd, unsigned long request, int* lines) { return ioctl(fd, request, lines); }

bool applyReadTimeouts(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    return false;
  }
  // VMIN 0 would let a read of an idle line return 0 bytes, which reads as a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool applyLineSettings(int fd, const linkos::LineSettings& s, ModemLineRequest modemLines) {
  // A rate with no B-constant goes through termios2 once the rest is set; B38400 stands in for it
  // meanwhile.
  speed_t speed = B38400;
  const bool standardSpeed = speedCode(s.baudRate, speed);
  tcflag_t size = 0;
  // Above the largest int32 is a negative rate given to open().
  if (s.baudRate == 0 || s.baudRate > INT32_MAX || !sizeBits(s.byteSize, size) || !expressible(s)) {
    errno = EINVAL;
    return false;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    return false;
  }
  t.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // No HUPCL: closing the port leaves the modem lines as the settings put them.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CLOCAL | CREAD | size;
  if (s.parity != linkos::Parity::None) {
    t.c_cflag |= PARENB | (s.parity == linkos::Parity::Odd ? PARODD : 0);
  }
  if (s.parityChecked) {
    t.c_iflag |= INPCK;
  }
  if (s.stopBits == linkos::StopBits::Two) {
    t.c_cflag |= CSTOPB;
  }
  if (s.ctsOutputFlow) {
    t.c_cflag |= CRTSCTS;
  }
  if (s.xonXoffOutput || s.xonXoffInput) {
    t.c_iflag |= (s.xonXoffOutput ? IXON : 0) | (s.xonXoffInput ? IXOFF : 0);
    t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
  }
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 || tcsetattr(fd, TCSANOW, &t) != 0) {
    return false;
  }
  if (!standardSpeed && !setAnySpeed(fd, s.baudRate)) {
    return false;
  }
  // tcsetattr succeeds when any part was taken; a driver that dropped the speed or the data bits
  // has refused the settings.
  termios taken{};
  if (tcgetattr(fd, &taken) != 0) {
    return false;
  }
  std::uint32_t takenBaud = 0;
  const bool speedTaken =
      standardSpeed ? cfgetospeed(&taken) == speed : readAnySpeed(fd, takenBaud) && takenBaud == s.baudRate;
  if (!speedTaken || (taken.c_cflag & CSIZE) != size || (taken.c_cflag & PARENB) != (t.c_cflag & PARENB)) {
    errno = EINVAL;
    return false;
  }
  return applyModemLines(fd, s, modemLines);
}
