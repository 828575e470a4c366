/*
 * Runs a program as a child process and works its window from outside, through xdotool commands
 * run in a shell. The constructor forks, then polls until xdotool finds a visible window for the
 * child's pid. Key presses and caption checks address the window id stored there. The destructor
 * asks the program to quit and reaps it, by force if it lingers.
 */
#include "bench/viewer_process.h"
#include "tests/support/window_captions.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Trailing line ends are cut so that the result can be compared whole with a caption. Empty when
// the command printed nothing or could not be started; its exit status is dropped.
std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// Polls with WNOHANG because waitpid takes no time limit. True means the child is already reaped,
// so its pid must not be signalled afterwards.
bool exited(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    int status;
    if (waitpid(child, &status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace

ViewerProcess::ViewerProcess(const std::string& program, const std::string& com1Device,
                             const std::vector<std::string>& environment, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  child = fork();
  if (child == 0) {
    setenv("MORQA_COM1", com1Device.c_str(), 1);
    // putenv keeps the pointer itself, so each entry must stay alive until execv.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execv(program.c_str(), argv.data());
    std::perror(program.c_str());
    // Skips the exit handlers and stdio buffers copied from the parent by fork.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (window.empty() && std::chrono::steady_clock::now() < deadline) {
    window = commandOutput("xdotool search --onlyvisible --pid " + std::to_string(child) + " 2>/dev/null | head -1");
    if (window.empty()) std::this_thread::sleep_for(20ms);
  }
  if (window.empty()) {
    std::fprintf(stderr, "bench: %s showed no window on DISPLAY=%s\n", program.c_str(),
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    // std::exit does not run this object's destructor, so the child is ended here.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::exit(1);
  }
}

ViewerProcess::~ViewerProcess() {
  pressKey("Escape");
  if (!exited(child, 10s)) {
    std::fprintf(stderr, "bench: the program did not end on Escape; killed\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

void ViewerProcess::pressKey(const std::string& keyName) {
  commandOutput("xdotool key --window " + window + " " + keyName + " 2>/dev/null");
}

bool ViewerProcess::connectCom1() {
  pressKey("1");
  return waitForCaption(connectedCaption, 10s);
}

bool ViewerProcess::waitForCaption(const std::string& caption, std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (commandOutput("xdotool getwindowname " + window + " 2>/dev/null") == caption) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Each thread is a directory under task named by its id; the dot entries are skipped.
std::vector<pid_t> ViewerProcess::threads() const {
  std::vector<pid_t> ids;
  if (DIR* tasks = opendir(("/proc/" + std::to_string(child) + "/task").c_str())) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] != '.') ids.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    closedir(tasks);
  }
  return ids;
}

long long monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying: 2 s and 5 ns give 2000000005.
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
