#include "viewer/process/main_thread_wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

// Input on the display is seen through its descriptor at once; the time-out only covers input
// that SDL has taken off the connection without handing it out, and, with no window, a status
// line's clock.
constexpr int safetyTimeoutMs = 500;
// Without a descriptor SDL must be polled often enough to act on a key within 10 ms.
constexpr int pollingIntervalMs = 10;

// Closed when the process ends: a worker may publish up to its last moment.
struct WakeUpEvent {
  int fd = -1;
  ~WakeUpEvent() {
    if (fd >= 0) close(fd);
  }
};

WakeUpEvent wakeUpEvent;
int displayDescriptor = windowless;
std::atomic<bool> wakeUpPending{false};

// One read takes the whole count and clears it; a second would only find the event empty.
void drainWakeUpEvent() {
  std::uint64_t count;
  [[maybe_unused]] const ssize_t taken = read(wakeUpEvent.fd, &count, sizeof count);
}

}  // namespace

bool openMainThreadWakeUp(int displayFd) {
  wakeUpEvent.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  displayDescriptor = displayFd;
  if (wakeUpEvent.fd < 0) return false;
  // A stop signal may have asked before there was an event to write: its wait is not lost.
  if (wakeUpPending.load(std::memory_order_acquire)) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeUpEvent.fd, &one, sizeof one);
  }
  return true;
}

void requestMainThreadWakeUp() {
  if (wakeUpPending.exchange(true, std::memory_order_acq_rel)) return;
  const std::uint64_t one = 1;
  // Cannot block: the counter is far from full with one write per wake-up.
  [[maybe_unused]] const ssize_t written = write(wakeUpEvent.fd, &one, sizeof one);
}

void waitForMainThreadWork() {
  pollfd watched[2] = {{wakeUpEvent.fd, POLLIN, 0}, {displayDescriptor, POLLIN, 0}};
  const bool haveDescriptor = displayDescriptor >= 0;
  const bool pollSdl = displayDescriptor == displayWithoutDescriptor;
  const int ready = poll(watched, haveDescriptor ? 2 : 1, pollSdl ? pollingIntervalMs : safetyTimeoutMs);
  if (ready > 0 && (watched[0].revents & POLLIN) != 0) drainWakeUpEvent();
  // From here on a new hand-off writes the event again, so none is missed between the take that
  // follows and the next wait.
  wakeUpPending.store(false, std::memory_order_release);
}
