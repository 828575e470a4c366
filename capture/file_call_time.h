// How a thread that writes capture files spends its time, counted as it goes: in the capture's
// file calls (writes, flushes, publishing), or elsewhere (encoding), so that what holds it up can
// be named even while it is in the middle of a long write.
#pragma once

#include <atomic>
#include <cstdint>

struct WriterTime {
  // Nanoseconds of the steady clock; the "since" fields are 0 when nothing is in hand.
  std::atomic<std::int64_t> busySince{0};
  std::atomic<std::int64_t> busyDone{0};
  std::atomic<std::int64_t> fileCallSince{0};
  std::atomic<std::int64_t> fileCallsDone{0};

  void startWork();
  void endWork();
  // Any thread: the time so far, busy and of it in file calls.
  void soFar(double& busy, double& inFileCalls) const;
};

// The account the calling thread's file calls are counted in; none (nullptr) by default.
void countFileCallsOfThisThreadIn(WriterTime* account);

// Counts the time from its making to its end as a file call of the calling thread.
class FileCallTimer {
 public:
  FileCallTimer();
  ~FileCallTimer();
  FileCallTimer(const FileCallTimer&) = delete;
  FileCallTimer& operator=(const FileCallTimer&) = delete;

 private:
  WriterTime* account;
  std::int64_t start = 0;
};
