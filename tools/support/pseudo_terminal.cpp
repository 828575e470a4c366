/*
 * Opens a pseudo-terminal's master, prepares its line and then sends through it or asks about it.
 * The constructor does all the setup and throws if a step fails. Afterwards `master` is the only
 * state that changes: -1 means closed or released, and sending, line access and closing check for
 * it. The member questions pass `master` to the free functions at the end, which serve a released
 * descriptor equally.
 */
#include "tools/support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tools/support/write_all.h"

PseudoTerminal::PseudoTerminal(Unheld unheld, Settings settings) {
  // Saves errno before close() can overwrite it. The close is needed here because a constructor
  // that throws never gets its destructor run.
  auto fail = [this](const char* what) {
    const int error = errno;
    close();
    throw std::runtime_error(std::string("no pseudo-terminal: ") + what + ": " + std::strerror(error));
  };
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
  char name[PATH_MAX] = {};
  if (ptsname_r(master, name, sizeof name) != 0) fail("ptsname");
  path = name;
  // Set through the master, which reaches the slave's settings.
  termios line{};
  if (tcgetattr(master, &line) != 0) fail("tcgetattr");
  if (settings == Settings::raw) {
    cfmakeraw(&line);
    if (tcsetattr(master, TCSANOW, &line) != 0) fail("tcsetattr");
  }
  // Once a slave has been opened and its last holder has closed it, the master reports POLLHUP
  // until the next open.
  if (unheld == Unheld::hangsUp) {
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) fail("open");
    ::close(slave);
  }
}

PseudoTerminal::~PseudoTerminal() { close(); }

// Nothing to send counts as success, even after close().
bool PseudoTerminal::send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience,
                          const std::atomic<bool>* stop) {
  return size == 0 || (master >= 0 && writeAll(master, data, size, patience, stop));
}

bool PseudoTerminal::waitUntilOpened(std::chrono::milliseconds limit) const {
  return waitForSlaveState(master, false, limit);
}

bool PseudoTerminal::waitUntilHungUp(std::chrono::milliseconds limit) const {
  return waitForSlaveState(master, true, limit);
}

std::optional<termios> PseudoTerminal::line() const { return lineOfMaster(master); }

bool PseudoTerminal::setLine(const termios& settings) { return setLineOfMaster(master, settings); }

void PseudoTerminal::close() {
  if (master >= 0) ::close(master);
  master = -1;
}

// With `master` at -1 the destructor leaves the caller's descriptor alone.
int PseudoTerminal::release() {
  const int given = master;
  master = -1;
  return given;
}

bool waitForSlaveState(int master, bool hungUp, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // No events are requested because poll reports POLLHUP regardless.
    pollfd entry{master, 0, 0};
    const bool now = master >= 0 && poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP) != 0;
    if (now == hungUp) return true;
    // Checked after the state, so a zero limit still gets one look.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<termios> lineOfMaster(int master) {
  termios settings{};
  if (master < 0 || tcgetattr(master, &settings) != 0) return std::nullopt;
  return settings;
}

bool setLineOfMaster(int master, const termios& settings) {
  return master >= 0 && tcsetattr(master, TCSANOW, &settings) == 0;
}
