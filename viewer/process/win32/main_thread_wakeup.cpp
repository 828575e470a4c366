#include "viewer/process/main_thread_wakeup.h"

#include <windows.h>

#include <atomic>
#include <cerrno>

namespace {

// The window's input wakes the thread at once as a message; the time-out only covers messages
// that SDL has taken off the queue without handing them out. SDL_WaitEvent would instead look
// every 10 ms, about 1% of a core doing nothing.
constexpr DWORD safetyTimeoutMs = 500;

// Closed when the process ends: a worker may publish up to its last moment.
struct WakeUpEvent {
  HANDLE handle = nullptr;
  ~WakeUpEvent() {
    if (handle) CloseHandle(handle);
  }
};

WakeUpEvent wakeUpEvent;
std::atomic<bool> wakeUpPending{false};

}  // namespace

bool openMainThreadWakeUp(int) {
  // Manual reset: the main thread clears it itself, right before it takes what was handed over.
  wakeUpEvent.handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Creating an unnamed event fails only when the system is out of resources.
  if (!wakeUpEvent.handle) {
    errno = ENOMEM;
    return false;
  }
  // A stop request may have come before there was an event to set: its wait is not lost.
  if (wakeUpPending.load(std::memory_order_acquire)) SetEvent(wakeUpEvent.handle);
  return true;
}

void requestMainThreadWakeUp() {
  if (wakeUpPending.exchange(true, std::memory_order_acq_rel)) return;
  SetEvent(wakeUpEvent.handle);
}

void waitForMainThreadWork() {
  // MWMO_INPUTAVAILABLE: messages already in the queue but not yet taken wake it too, not only
  // those that arrive during the wait.
  MsgWaitForMultipleObjectsEx(1, &wakeUpEvent.handle, safetyTimeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ResetEvent(wakeUpEvent.handle);
  // From here on a new hand-off signals the event again, so none is missed between the take that
  // follows and the next wait.
  wakeUpPending.store(false, std::memory_order_release);
}
