// The device's end is the master of a pseudo-terminal; the link opens its slave by path.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "tests/link/device_side.h"
#include "tools/support/pseudo_terminal.h"
#include "tools/support/write_all.h"

namespace {

int masterOf(std::intptr_t device) { return static_cast<int>(device); }

bool waitFor(int fd, short what, std::chrono::milliseconds patience) {
  pollfd entry{fd, what, 0};
  int ready;
  do {
    ready = poll(&entry, 1, static_cast<int>(patience.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & what) != 0;
}

}  // namespace

DeviceSide::DeviceSide() {
  try {
    // As the kernel makes it: what the link sets on the line is what its tests read back.
    PseudoTerminal made(PseudoTerminal::Unheld::hangsUp, PseudoTerminal::Settings::kernelDefault);
    name = made.slavePath();
    device = made.release();
  } catch (const std::exception& error) {
    failure = error.what();
  }
}

DeviceSide::~DeviceSide() { unplug(); }

bool DeviceSide::send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience) {
  return size == 0 || (device >= 0 && writeAll(masterOf(device), data, size, patience));
}

std::vector<std::uint8_t> DeviceSide::receive(std::size_t size, std::chrono::milliseconds patience) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  while (got < size && device >= 0 && waitFor(masterOf(device), POLLIN, patience)) {
    const ssize_t n = ::read(masterOf(device), bytes.data() + got, size - got);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        continue;
      }
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void DeviceSide::unplug() {
  if (device >= 0) {
    ::close(masterOf(device));
    device = -1;
  }
}

std::string absentPortName() { return "/dev/morqa-no-such-port"; }

// A pseudo-terminal moves tens of megabytes a second, keeps a held slave to its opener through
// the link's exclusive open, and ends a read with EIO once the master is closed.
const LineTraits& lineTraits() {
  static const LineTraits traits{1 << 20, 256 * 1024, true, "", "Input/output error (was the device unplugged?)"};
  return traits;
}
