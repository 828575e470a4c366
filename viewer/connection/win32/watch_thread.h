// Windows: the machinery both watchers share. A manual-reset event set once to end the watcher,
// and the thread that looks at whatever it watches between waits on that event: the watcher's loop
// asks stoppedWithin() how long to wait; stop() sets the event, joins the thread and closes the
// event, so a watcher stopped leaves nothing open or running.
#pragma once

#include <windows.h>

#include <thread>
#include <utility>

class WatchThread {
 public:
  // False (errno set, nothing left open) when the event cannot be made.
  bool open();

  template <class... Body>
  void start(Body&&... body) {
    thread = std::thread(std::forward<Body>(body)...);
  }

  // True when the wait ended because the watch was stopped (or cannot wait at all).
  bool stoppedWithin(DWORD ms) const { return WaitForSingleObject(stopEvent, ms) != WAIT_TIMEOUT; }

  // Ends the thread if it runs and closes the event.
  void stop();

  bool running() const { return thread.joinable(); }

 private:
  HANDLE stopEvent = nullptr;
  std::thread thread;
};
