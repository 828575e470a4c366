/*
 * Creates the stop event and closes it only after the join, because the thread waits on it.
 */
#include "viewer/connection/win32/watch_thread.h"

#include <cerrno>

bool WatchThread::open() {
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stopEvent != nullptr) return true;
  // CreateEventA does not report through errno, which callers read.
  errno = ENOMEM;
  return false;
}

void WatchThread::stop() {
  if (thread.joinable()) {
    SetEvent(stopEvent);
    thread.join();
  }
  if (stopEvent != nullptr) {
    CloseHandle(stopEvent);
    stopEvent = nullptr;
  }
}
