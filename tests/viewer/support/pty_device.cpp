#include "pty_device.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

PtyDevice::PtyDevice() : terminal(PseudoTerminal::Unheld::hangsUp), folder("morqa-pty") {
  // The viewer is given a name of this device's own: a viewer left waiting for it after the
  // cable is out watches that name, never /dev/pts, where the next terminal made by another test
  // may take the same number.
  slavePath = folder / "device";
  if (symlink(terminal.slavePath().c_str(), slavePath.c_str()) != 0)
    throw std::runtime_error(std::string("symlink: ") + std::strerror(errno));
}

PtyDevice::~PtyDevice() { unplug(); }

bool PtyDevice::send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience) {
  return terminal.send(bytes, patience);
}

bool PtyDevice::waitUntilOpened(std::chrono::milliseconds limit) { return terminal.waitUntilOpened(limit); }

bool PtyDevice::waitUntilHungUp(std::chrono::milliseconds limit) { return terminal.waitUntilHungUp(limit); }

std::optional<termios> PtyDevice::line() const { return terminal.line(); }

bool PtyDevice::setLine(const termios& settings) { return terminal.setLine(settings); }

void PtyDevice::unplug() {
  terminal.close();
  unlink(slavePath.c_str());
}
