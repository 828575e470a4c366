// The device's end is the master of a pseudo-terminal; the program opens its slave through a
// symbolic link of the device's own, in a folder of its own.
#include "tests/support/device_side.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "tests/support/linux/device_line.h"
#include "tools/support/pseudo_terminal.h"
#include "tools/support/write_all.h"

namespace {

int masterOf(std::intptr_t device) { return static_cast<int>(device); }

// True only when one of the events in `what` is reported. A hang-up or error alone also makes poll
// return 1, but sets other bits in revents and so gives false. A signal starts the wait over with
// the full patience.
bool waitFor(int fd, short what, std::chrono::milliseconds patience) {
  pollfd entry{fd, what, 0};
  int ready;
  do {
    ready = poll(&entry, 1, static_cast<int>(patience.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & what) != 0;
}

std::string madeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morqa-pty-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so `pattern` holds the real folder name once it
  // succeeds.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  return pattern;
}

}  // namespace

DeviceSide::DeviceSide(StartingLine line) {
  try {
    PseudoTerminal made(PseudoTerminal::Unheld::hangsUp, line == StartingLine::raw
                                                             ? PseudoTerminal::Settings::raw
                                                             : PseudoTerminal::Settings::kernelDefault);
    // Kept in the member before the link is made: if create_symlink throws, the exception is
    // caught below, the object still counts as built, and its destructor removes the folder.
    folder = madeFolder();
    name = folder + "/device";
    std::filesystem::create_symlink(made.slavePath(), name);
    // Last, after everything that can throw, so a failed setup leaves `device` at -1 and the
    // reason in `failure`.
    device = made.release();
  } catch (const std::exception& error) {
    failure = error.what();
  }
}

DeviceSide::~DeviceSide() {
  unplug();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor. The folder
  // is empty when setup failed before making it.
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

bool DeviceSide::send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience) {
  // Sending nothing succeeds even after the cable is out; anything else then fails.
  return size == 0 || (device >= 0 && writeAll(masterOf(device), data, size, patience));
}

std::vector<std::uint8_t> DeviceSide::receive(std::size_t size, std::chrono::milliseconds patience) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  // Patience starts anew before each read, so it limits the silence between bytes, not the whole
  // call: with 100 ms, pieces arriving 80 ms apart are all collected.
  while (got < size && device >= 0 && waitFor(masterOf(device), POLLIN, patience)) {
    const ssize_t n = ::read(masterOf(device), bytes.data() + got, size - got);
    if (n <= 0) {
      // Nothing was lost in these two cases, so poll again; end of file or another error ends the
      // call with the bytes so far.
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

// Can be called again, as the destructor does: the descriptor is closed once, because -1 marks it
// gone, and a repeated unlink merely fails unnoticed. `name` keeps its text, so portName() still
// gives the old path.
void DeviceSide::unplug() {
  if (device >= 0) {
    ::close(masterOf(device));
    device = -1;
  }
  if (!name.empty()) ::unlink(name.c_str());
}

std::string absentPortName() { return "/dev/morqa-no-such-port"; }

// A pseudo-terminal moves tens of megabytes a second, keeps a held slave to its opener through
// the link's exclusive open, and ends a read with EIO once the master is closed.
const LineTraits& lineTraits() {
  // 1 MiB for the long stream and 256 KiB for the burst; the reason is empty because a held port
  // does refuse a second open here.
  static const LineTraits traits{1 << 20, 256 * 1024, true, "", "Input/output error (was the device unplugged?)"};
  return traits;
}

bool waitUntilOpened(const DeviceSide& device, std::chrono::milliseconds limit) {
  // The flag is the hung-up state to wait for: false here, true in waitUntilHungUp.
  return waitForSlaveState(masterOf(device.native()), false, limit);
}

bool waitUntilHungUp(const DeviceSide& device, std::chrono::milliseconds limit) {
  return waitForSlaveState(masterOf(device.native()), true, limit);
}

std::optional<termios> lineOf(const DeviceSide& device) { return lineOfMaster(masterOf(device.native())); }

bool setLineOf(DeviceSide& device, const termios& settings) {
  return setLineOfMaster(masterOf(device.native()), settings);
}

std::optional<LineSpeed> speedOf(const DeviceSide& device) {
  if (device.native() < 0) return std::nullopt;
  return lineSpeedOf(masterOf(device.native()));
}

std::string terminalPathOf(const DeviceSide& device) {
  char path[PATH_MAX] = {};
  if (device.native() < 0 || ptsname_r(masterOf(device.native()), path, sizeof path) != 0) return "";
  return path;
}
