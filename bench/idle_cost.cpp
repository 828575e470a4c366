// Row 5: processor time and wake-ups of the real program over 10 s: under X with no port
// connected, then connected to a pseudo-terminal that stays silent, then with no window
// (--no-window --serve) on a silent pseudo-terminal with nobody watching.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_flood.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto settle = 1s;
constexpr auto span = 10s;

struct IdleCost {
  double shareOfCore;
  double wakeUpsPerSecond;
};

IdleCost idleCostOf(pid_t pid) {
  std::this_thread::sleep_for(settle);
  const double before = processorSeconds(pid);
  const long long switchesBefore = contextSwitches(pid);
  std::this_thread::sleep_for(span);
  const double seconds = std::chrono::duration<double>(span).count();
  return {(processorSeconds(pid) - before) / seconds,
          static_cast<double>(contextSwitches(pid) - switchesBefore) / seconds};
}

void printIdleRow(const char* row, IdleCost cost) {
  // /proc counts in clock ticks: over 10 s one tick is 0.1% of a core.
  const double share = cost.shareOfCore;
  printRow(row,
           formatted("%.2f%% of a core", share * 100) + formatted(" (%.0f ticks)", share * 10 * sysconf(_SC_CLK_TCK)) +
               formatted(", %.1f wake-ups/s", cost.wakeUpsPerSecond),
           "-", "-", "< 1% of a core", verdict(share < 0.01));
}

// The program with no window, its output thrown away; -1 when it cannot be started.
pid_t startHeadless(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  PseudoTerminal device;
  ViewerProcess viewer(argv[1], device.slavePath(), {});
  printIdleRow("5a idle, not connected (10 s)", idleCostOf(viewer.pid()));
  if (!viewer.connectCom1()) {
    std::fprintf(stderr, "bench: the program did not connect to %s\n", device.slavePath().c_str());
    return 1;
  }
  printIdleRow("5b idle, connected to a silent pty (10 s)", idleCostOf(viewer.pid()));

  PseudoTerminal silent;
  const pid_t headless =
      startHeadless(argv[1], {"--no-window", "--port", silent.slavePath(), "--serve", "127.0.0.1:0"});
  if (headless < 0) {
    std::fprintf(stderr, "bench: cannot start %s\n", argv[1]);
    return 1;
  }
  printIdleRow("5c idle, no window, --serve, silent pty, nobody watching (10 s)", idleCostOf(headless));
  kill(headless, SIGTERM);
  waitpid(headless, nullptr, 0);
  return 0;
}
