/*
 * Turns SIGINT and SIGTERM into a stored number and a wake-up, so the ending runs outside the
 * handler.
 */
#include <signal.h>

#include <csignal>

#include "viewer/options/exit_status.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/process/stop_signals.h"

namespace {

// A later signal overwrites an earlier one; nothing sets it back to 0.
volatile std::sig_atomic_t received = 0;

extern "C" void noteStopSignal(int signal) {
  received = signal;
  // Async-signal-safe: a lock-free exchange and a write.
  requestMainThreadWakeUp();
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes resume, but poll still returns early.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int stopSignalReceived() { return received; }

const StopRequestWords systemStopRequests = posixStopRequests;
