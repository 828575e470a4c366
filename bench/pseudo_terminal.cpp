#include "bench/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/frame_bytes.h"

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
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const ssize_t put = write(master, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd room{master, POLLOUT, 0};
      poll(&room, 1, 50);
    } else {
      return false;
    }
  }
  return true;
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
