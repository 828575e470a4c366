#include "tools/serial_port_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/line_settings.h"

namespace {

std::string openFailure(const std::string& path, int error) {
  std::string why = path + ": " + std::strerror(error);
  if (error == EACCES) why += " (is your user in the dialout group?)";
  if (error == EBUSY) why += " (already open in another program?)";
  return why;
}

}  // namespace

SerialPortLine::Opened SerialPortLine::open(const std::string& path, std::uint32_t baud) {
  // Non-blocking, so that neither a missing carrier at open nor a full buffer later can hang
  // the simulator past a stop signal.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return {nullptr, openFailure(path, errno)};
  if (!::isatty(fd.get())) return {nullptr, path + ": not a serial port (not a terminal device)"};
  if (!applyDeviceLineSettings(fd.get(), baud))
    return {nullptr, path + ": cannot set " + std::to_string(baud) + " baud 8N1: " + std::strerror(errno)};
  ::tcflush(fd.get(), TCIOFLUSH);
  return {std::unique_ptr<SerialPortLine>(new SerialPortLine(std::move(fd), path)), {}};
}

void SerialPortLine::drain(StopSignals&) {
  // Without flow control the UART empties its buffer in well under a second.
  ::tcdrain(port.get());
}
