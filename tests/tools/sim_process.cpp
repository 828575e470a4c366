#include "sim_process.h"

#include <signal.h>

#include <thread>

namespace {

// Looks again and again until `found` or the child's end (one last look after it, for what it
// wrote just before) or the deadline.
template <typename Found>
bool lookUntil(ChildProcess& child, std::chrono::milliseconds timeout, Found found) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const bool ended = child.hasExited();
    if (found()) return true;
    if (ended || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args) : child(MORQA_SIM_PATH, {}, args) {
  // The simulator reads nothing from its standard input: it sees its end at once.
  child.closeInput();
}

std::optional<std::string> SimProcess::readOutputLine(std::chrono::milliseconds timeout) {
  std::optional<std::string> line;
  lookUntil(child, timeout, [&] {
    const std::string output = child.standardOutput();
    const std::size_t newline = output.find('\n', linesTaken);
    if (newline == std::string::npos) return false;
    line = output.substr(linesTaken, newline - linesTaken);
    linesTaken = newline + 1;
    return true;
  });
  return line;
}

bool SimProcess::waitForError(const std::string& text, std::chrono::milliseconds timeout) {
  return lookUntil(child, timeout, [&] { return child.standardError().find(text) != std::string::npos; });
}

SimRun SimProcess::finish(std::chrono::milliseconds timeout) {
  SimRun run;
  run.status = child.waitForExit(timeout);
  if (!run.status) {
    ::kill(child.pid(), SIGKILL);
    child.waitForExit(timeout);
  }
  run.out = child.standardOutput().substr(linesTaken);
  run.err = child.standardError();
  return run;
}

void SimProcess::signal(int sig) {
  if (!child.hasExited()) ::kill(child.pid(), sig);
}

// The temporary lives until the result has been made, then its destructor kills a child that
// overran.
SimRun runSim(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  return SimProcess(args).finish(timeout);
}
