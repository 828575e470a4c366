// The one way the Linux tests start another program, and watch it: its standard input is a pipe
// the test writes, its standard output and error go to files the test reads, and it is killed (by
// its own pid) and reaped if the test ends while it still runs.
//
//   ChildProcess viewer(path, {"MORQA_COM1=/tmp/x"}, {"--no-window"});
//   viewer.waitForExit(10s);           // its status, or nothing while it still runs
//   runToEnd("/bin/sh", {"-c", "xwd ... | convert ..."}).output;
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // environmentChanges: "NAME=value" sets, "NAME" alone removes; everything else is inherited.
  ChildProcess(const std::string& program, const std::vector<std::string>& environmentChanges,
               const std::vector<std::string>& arguments = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return childPid; }

  // False once the program has closed its end or exited.
  bool writeInput(const std::vector<std::uint8_t>& bytes);
  void closeInput();

  // The exit status (128 + signal number for a killed program), or nothing if it still runs when
  // the limit passes.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  bool hasExited();

  // Processor time (user and system) the program has used so far, from /proc; negative when it
  // cannot be read.
  double processorSeconds() const;

  std::string standardOutput() const;
  std::string standardError() const;

 private:
  pid_t childPid = -1;
  int inputFd = -1;
  std::string outputPath;
  std::string errorPath;
  std::optional<int> exitStatus;
};

// A program run to its end, for the helpers the tests call (xdotool, xwd, tesseract): its exit
// status and what it wrote. A program still running at the limit is killed; its status is then
// nothing.
struct ProgramRun {
  std::optional<int> status;
  std::string output;
  std::string error;
};
ProgramRun runToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environmentChanges = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(60));
