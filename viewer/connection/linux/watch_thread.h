// Linux: the machinery both watchers share. One inotify descriptor the watcher adds its folders
// to, an eventfd written once to end it, and the thread that waits on both: the watcher's loop
// calls wait() and acts on what woke it; stop() writes the eventfd, joins the thread and closes
// both descriptors, so a watcher stopped leaves nothing open or running.
#pragma once

#include <filesystem>
#include <thread>
#include <utility>

class WatchThread {
 public:
  enum class Woken { stopped, changed, timedOut, interrupted };

  // False (errno set, nothing left open) when the descriptors cannot be had.
  bool open();

  // The inotify descriptor: watches are added to it and changes read from it.
  int changes() const { return changesFd; }

  template <class... Body>
  void start(Body&&... body) {
    thread = std::thread(std::forward<Body>(body)...);
  }

  // Waits for a change, the stop, or waitMs (-1: no end). stopped also when poll cannot wait at
  // all; interrupted when a signal came first.
  Woken wait(int waitMs) const;

  // Ends the thread if it runs and closes the descriptors; errno is kept, so a start that failed
  // part way can undo itself and still report why.
  void stop();

  bool running() const { return thread.joinable(); }

 private:
  int changesFd = -1;
  int stopFd = -1;
  std::thread thread;
};

// The folder that holds a name, or the nearest one above it that exists: a folder of links may go
// with the last device in it (/dev/serial/by-id does) and come back with the next.
std::filesystem::path nearestFolder(const std::filesystem::path& name);
