// Runs the real morqa-sim binary as a child, with its standard output and error piped back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct SimRun {
  std::optional<int> status;  // nullopt: it had to be killed
  std::string out;
  std::string err;
};

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // One line of standard output without its newline; nullopt at end of output or timeout.
  std::optional<std::string> readOutputLine(std::chrono::milliseconds timeout);
  // Reads on until `text` shows up on standard error; false at end of output or timeout.
  bool waitForError(const std::string& text, std::chrono::milliseconds timeout);
  // Reads both outputs to their end and reaps the child; kills it if that takes too long.
  SimRun finish(std::chrono::milliseconds timeout);
  void signal(int sig);

 private:
  using Clock = std::chrono::steady_clock;
  // Reads once from whichever output is ready; false when both have closed or time is up.
  bool pump(Clock::time_point deadline);

  pid_t child = -1;
  int outputFd = -1;
  int errorFd = -1;
  std::string output;
  std::string errorOutput;
  bool reaped = false;
};

SimRun runSim(const std::vector<std::string>& args, std::chrono::milliseconds timeout);
