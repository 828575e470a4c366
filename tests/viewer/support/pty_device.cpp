#include "pty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/write_all.h"

PtyDevice::PtyDevice() {
  int slave = -1;
  char name[PATH_MAX] = {};
  // Raw from the start: the bytes must reach the viewer untouched even before it sets the line up.
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, name, &raw, nullptr) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // Only the viewer may hold the slave, so that its closing shows as a hang-up here.
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // The viewer is given a name of this device's own: a viewer left waiting for it after the
  // cable is out watches that name, never /dev/pts, where the next terminal made by another test
  // may take the same number.
  char folder[] = "/tmp/morqa-pty-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  terminal = name;
  linkFolder = folder;
  slavePath = linkFolder + "/device";
  if (symlink(name, slavePath.c_str()) != 0) throw std::runtime_error(std::string("symlink: ") + std::strerror(errno));
}

PtyDevice::~PtyDevice() {
  unplug();
  rmdir(linkFolder.c_str());
}

bool PtyDevice::send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience) {
  return bytes.empty() || (master >= 0 && writeAll(master, bytes.data(), bytes.size(), patience));
}

bool PtyDevice::waitForHangUpState(bool hungUp, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pollfd entry{master, 0, 0};
    const bool now = master >= 0 && poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
    if (now == hungUp) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool PtyDevice::waitUntilOpened(std::chrono::milliseconds limit) { return waitForHangUpState(false, limit); }

bool PtyDevice::waitUntilHungUp(std::chrono::milliseconds limit) { return waitForHangUpState(true, limit); }

std::optional<termios> PtyDevice::line() const {
  termios settings{};
  if (master < 0 || tcgetattr(master, &settings) != 0) return std::nullopt;
  return settings;
}

std::optional<LineSpeed> PtyDevice::speed() const {
  if (master < 0) return std::nullopt;
  return lineSpeedOf(master);
}

bool PtyDevice::setLine(const termios& settings) { return master >= 0 && tcsetattr(master, TCSANOW, &settings) == 0; }

void PtyDevice::unplug() {
  if (master >= 0) close(master);
  master = -1;
  unlink(slavePath.c_str());
}
