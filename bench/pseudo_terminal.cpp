#include "bench/pseudo_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/frame_bytes.h"
#include "tests/support/write_all.h"

PseudoTerminal::PseudoTerminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    std::fprintf(stderr, "bench: no pseudo-terminal: %s\n", std::strerror(errno));
    std::exit(1);
  }
  path = ptsname(master);
  // Non-blocking, so that a writer waiting for room can notice that it should stop.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() { close(master); }

bool PseudoTerminal::writeAll(const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& stop) {
  // A benchmark's reader may fall behind for long; only `stop` or a gone reader ends the wait.
  return ::writeAll(master, bytes.data(), bytes.size(), std::chrono::hours(24), &stop);
}

FrameFlood::FrameFlood(PseudoTerminal& device)
    : writer([this, &device] {
        const std::vector<std::uint8_t> frame = fullFrame();
        while (device.writeAll(frame, stop)) {
        }
      }) {}

FrameFlood::~FrameFlood() {
  stop.store(true);
  writer.join();
}
