#include "tools/own_pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tools/line_settings.h"

namespace {

using namespace std::chrono_literals;

constexpr auto drainLimit = 10s;
constexpr auto drainCheck = 20ms;

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

OwnPtyLine::Created OwnPtyLine::create(std::uint32_t baud) {
  UniqueFd controller(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!controller.valid()) return {nullptr, failure("cannot create a pseudo-terminal")};
  if (::grantpt(controller.get()) != 0 || ::unlockpt(controller.get()) != 0)
    return {nullptr, failure("cannot unlock the pseudo-terminal")};
  std::array<char, 128> name{};
  if (::ptsname_r(controller.get(), name.data(), name.size()) != 0)
    return {nullptr, failure("cannot name the pseudo-terminal")};

  std::unique_ptr<OwnPtyLine> line(new OwnPtyLine(std::move(controller), name.data()));
  // The far end's settings belong to the far end. Setting them raw now means the bytes are
  // never echoed, translated or held back, even before a viewer sets its own. Opening and
  // closing the far end once also starts the hang-up report that shows no reader is there.
  UniqueFd farEnd = line->openFarEnd();
  if (!farEnd.valid()) return {nullptr, failure("cannot open the pseudo-terminal's far end")};
  if (!applyDeviceLineSettings(farEnd.get(), baud)) return {nullptr, failure("cannot set the pseudo-terminal raw")};
  return {std::move(line), {}};
}

UniqueFd OwnPtyLine::openFarEnd() const {
  return UniqueFd(::ioctl(controllerEnd.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

bool OwnPtyLine::hasReader() const {
  pollfd watched{controllerEnd.get(), 0, 0};
  return ::poll(&watched, 1, 0) == 0;
}

void OwnPtyLine::dropUnread() {
  // Two places hold unread bytes: this end's output and the far end's input queue. If the
  // far end cannot be opened (a reader asked for exclusive use), the next reader gets the
  // rest of a frame and falls back in step at its end byte.
  ::tcflush(controllerEnd.get(), TCOFLUSH);
  if (UniqueFd farEnd = openFarEnd(); farEnd.valid()) ::tcflush(farEnd.get(), TCIFLUSH);
}

void OwnPtyLine::drain(StopSignals& signals) {
  // Closing this end hangs the reader up and throws away what it has not read yet, so wait
  // until its queue has stayed empty for two looks in a row, or it has gone.
  const auto giveUp = std::chrono::steady_clock::now() + drainLimit;
  int emptyLooks = 0;
  while (emptyLooks < 2 && hasReader() && !signals.stopRequested() && std::chrono::steady_clock::now() < giveUp) {
    int queued = -1;
    if (UniqueFd farEnd = openFarEnd(); farEnd.valid() && ::ioctl(farEnd.get(), FIONREAD, &queued) != 0) queued = -1;
    emptyLooks = queued == 0 ? emptyLooks + 1 : 0;
    if (emptyLooks < 2) signals.sleepFor(drainCheck);
  }
}
