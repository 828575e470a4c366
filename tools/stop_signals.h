// SIGINT, SIGTERM and SIGHUP end the simulator's run cleanly instead of killing it.
#pragma once

#include <chrono>
#include <optional>

// The signals stay blocked except inside wait(), so one that arrives between a check and a
// wait is never lost. One instance at a time; it puts the old handlers and mask back when
// it goes.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool stopRequested() const;

  // Waits until `fd` reports one of `events` (errors and hang-ups are always reported), the
  // timeout passes, or a stop signal arrives. Returns the reported events, or 0. With fd -1
  // it just sleeps; without a timeout it waits as long as it takes.
  short wait(int fd, short events, std::optional<std::chrono::nanoseconds> timeout);
  void sleepFor(std::chrono::nanoseconds duration) { wait(-1, 0, duration); }
};
