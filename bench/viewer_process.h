// The real program, started on the benchmark's X server (DISPLAY) with its first port on a
// pseudo-terminal of the benchmark's, its window found and driven with xdotool as a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ViewerProcess {
 public:
  // environment: extra "NAME=value" entries; arguments: the program's command line. Ends the
  // process with a message when the window does not appear.
  ViewerProcess(const std::string& program, const std::string& com1Device, const std::vector<std::string>& environment,
                const std::vector<std::string>& arguments = {});
  // Escape, then waits for the program; kills it (by its pid) if it does not end.
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  pid_t pid() const { return child; }
  void pressKey(const std::string& keyName);
  // Presses 1 and waits until the caption says the port is connected; false if it never does.
  bool connectCom1();
  // Waits until the window's caption is `caption`; false if it is not within `limit`.
  bool waitForCaption(const std::string& caption, std::chrono::milliseconds limit) const;
  // The window's X id, as xdotool prints it.
  const std::string& windowId() const { return window; }
  // Thread ids of the program now.
  std::vector<pid_t> threads() const;

 private:
  pid_t child = -1;
  std::string window;
};

// The current time of CLOCK_MONOTONIC in nanoseconds, as the probe in the program stamps it.
long long monotonicNanoseconds();
