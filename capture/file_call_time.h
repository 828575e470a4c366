// How long the calling thread has spent in the capture's file calls (writes, flushes, publishing),
// so that a writer thread can tell what holds it up: its own encoding, or the disk.
#pragma once

#include <chrono>

std::chrono::nanoseconds fileCallTimeOfThisThread();

// Adds the time from its making to its end to the calling thread's file call time.
class FileCallTimer {
 public:
  FileCallTimer() : start(std::chrono::steady_clock::now()) {}
  ~FileCallTimer();
  FileCallTimer(const FileCallTimer&) = delete;
  FileCallTimer& operator=(const FileCallTimer&) = delete;

 private:
  std::chrono::steady_clock::time_point start;
};
