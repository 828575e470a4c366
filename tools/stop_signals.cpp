/*
 * Turns the stop signals into one flag that a polling loop reads between waits. The constructor
 * blocks them and installs the handler, wait() lets them in for the length of one ppoll, and the
 * destructor undoes both. The flag and the saved state are file-wide because a signal handler is
 * given no object.
 */
#include "tools/stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <csignal>

namespace {

constexpr std::array stopSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

struct SavedState {
  sigset_t originalMask;
  sigset_t waitMask;  // the original mask with the stop signals let through
  std::array<struct sigaction, stopSignals.size()> actions;
};

SavedState saved;

}  // namespace

StopSignals::StopSignals() {
  stopFlag = 0;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : stopSignals) sigaddset(&blocked, sig);
  // Blocked before the handlers change, so a signal arriving from here on stays pending until
  // wait().
  sigprocmask(SIG_BLOCK, &blocked, &saved.originalMask);
  saved.waitMask = saved.originalMask;
  for (int sig : stopSignals) sigdelset(&saved.waitMask, sig);

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < stopSignals.size(); ++i) sigaction(stopSignals[i], &action, &saved.actions[i]);
}

StopSignals::~StopSignals() {
  // Handlers go back before the mask, so a signal still pending meets its original action once
  // unblocked.
  for (std::size_t i = 0; i < stopSignals.size(); ++i) sigaction(stopSignals[i], &saved.actions[i], nullptr);
  sigprocmask(SIG_SETMASK, &saved.originalMask, nullptr);
}

bool StopSignals::stopRequested() const { return stopFlag != 0; }

short StopSignals::wait(int fd, short events, std::optional<std::chrono::nanoseconds> timeout) {
  if (stopRequested()) return 0;
  pollfd watched{fd, events, 0};
  timespec limit{};
  if (timeout) {
    // ppoll refuses a negative time, so one already past becomes zero; 1.5 s splits into 1 and
    // 500,000,000.
    const auto clamped = std::max(*timeout, std::chrono::nanoseconds::zero());
    limit.tv_sec = static_cast<time_t>(clamped.count() / 1'000'000'000);
    limit.tv_nsec = static_cast<long>(clamped.count() % 1'000'000'000);
  }
  // Swapping the mask and starting to wait are one atomic step; a pending signal ends the call
  // with EINTR, returned as 0.
  const int ready = ::ppoll(&watched, 1, timeout ? &limit : nullptr, &saved.waitMask);
  if (ready <= 0) return 0;
  return watched.revents;
}
