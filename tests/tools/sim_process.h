// Runs the real morqa-sim binary as a child (tests/support/child_process.h), reading its standard
// output line by line and its standard error as they come.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

struct SimRun {
  std::optional<int> status;  // nullopt: it had to be killed
  std::string out;            // what readOutputLine had not taken
  std::string err;
};

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args);

  // One line of standard output without its newline; nullopt at end of output or timeout.
  std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout);
  // Waits until `text` shows up on standard error; false at end of output or timeout.
  bool waitForError(const std::string& text, std::chrono::milliseconds timeout);
  // Waits for the child's end and takes both outputs; kills it if that takes too long.
  SimRun finish(std::chrono::milliseconds timeout);
  void signal(int sig);

 private:
  ChildProcess child;
  std::size_t linesTaken = 0;  // how much of standard output readOutputLine has given
};

SimRun runSim(const std::vector<std::string>& args, std::chrono::milliseconds timeout);
