/*
 * Reads the kernel's text files under /proc afresh on each call and keeps nothing between calls,
 * so usage over a span is the difference of two readings.
 */
#include "bench/process_stats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

double statSeconds(const std::string& path) {
  std::ifstream file(path);
  std::string text;
  if (!std::getline(file, text)) return -1;
  // The name in parentheses may hold spaces: the fields are counted from its closing one.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // The text now starts at field 3, the state: "7 (a b) S 1" leaves "S 1".
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  // Both counts are clock ticks: 150 + 50 at 100 ticks a second give 2.0.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double processorSeconds(pid_t pid) { return statSeconds("/proc/" + std::to_string(pid) + "/stat"); }

double threadProcessorSeconds(pid_t pid, pid_t tid) {
  return statSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

// The colon makes the whole name match; stol skips the blanks before the number and stops at the
// unit.
long statusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// A failed listing yields no tasks, so a process already gone gives 0, not -1.
long long contextSwitches(pid_t pid) {
  long long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream file(task.path() / "status");
    std::string line;
    while (std::getline(file, line))
      if (line.find("ctxt_switches:") != std::string::npos) total += std::stoll(line.substr(line.find(':') + 1));
  }
  return total;
}
