// Row 5: processor time of the real program under X over 10 s, first with no port connected, then
// connected to a pseudo-terminal that stays silent.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/frame_flood.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"

namespace {

using namespace std::chrono_literals;

constexpr auto settle = 1s;
constexpr auto span = 10s;

double shareOfCoreOver(pid_t pid) {
  std::this_thread::sleep_for(settle);
  const double before = processorSeconds(pid);
  std::this_thread::sleep_for(span);
  return (processorSeconds(pid) - before) / std::chrono::duration<double>(span).count();
}

void printIdleRow(const char* row, double share) {
  // /proc counts in clock ticks: over 10 s one tick is 0.1% of a core.
  printRow(row,
           formatted("%.2f%% of a core", share * 100) + formatted(" (%.0f ticks)", share * 10 * sysconf(_SC_CLK_TCK)),
           "-", "-", "< 1% of a core", verdict(share < 0.01));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  PseudoTerminal device;
  ViewerProcess viewer(argv[1], device.slavePath(), {});
  printIdleRow("5a idle, not connected (10 s)", shareOfCoreOver(viewer.pid()));
  if (!viewer.connectCom1()) {
    std::fprintf(stderr, "bench: the program did not connect to %s\n", device.slavePath().c_str());
    return 1;
  }
  printIdleRow("5b idle, connected to a silent pty (10 s)", shareOfCoreOver(viewer.pid()));
  return 0;
}
