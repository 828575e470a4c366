// Rows 7h, 7i: the Windows build under Wine against an earlier Windows build, side by side in one
// run (bench/wine-cpu-per-frame.sh sets up the Wine prefix and its server first). Each turn starts
// one build's program through scripts/windows/wine-run with COM1 pointed at a fresh
// pseudo-terminal, connected at start (--port 1), floods it with full frames as fast as it takes
// them, and counts over a span: the whole frames the device side wrote, the processor time
// (utime + stime) of the program's process, and that of the Wine server, which carries out part
// of every Windows call (the serial reads among them) in its own process. Only one program runs
// at a time, so the server's time over the span is that program's. The builds take turns, in
// the other order every round, so that a drift of the machine falls on both; the figures are
// the medians of the rounds.
//
//   morqa-bench-wine-cpu-per-frame WINE_RUN WINE_DIR WINESERVER_PID PROGRAM.exe [EARLIER_PROGRAM.exe]
//
// Without an earlier build it prints this build's figures alone.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/process_stats.h"
#include "bench/table_row.h"
#include "bench/viewer_process.h"
#include "tests/support/window_captions.h"
#include "tools/support/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

constexpr int rounds = 5;
constexpr auto warmUp = 1s;
constexpr auto span = 5s;
// Wine takes a while to open the port of a program that has just started on a busy machine.
constexpr auto connectPatience = 30s;

double secondsOf(std::chrono::steady_clock::duration length) { return std::chrono::duration<double>(length).count(); }

// COM1 of the prefix leads to `device` while this lives; replaced in one step, since Wine may
// look at the path at any moment.
class ComPortLink {
 public:
  ComPortLink(const std::string& wineDir, const std::string& device) : path(wineDir + "/ports/com1") {
    const std::string temporary = path + ".new";
    unlink(temporary.c_str());
    if (symlink(device.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~ComPortLink() { unlink(path.c_str()); }
  ComPortLink(const ComPortLink&) = delete;
  ComPortLink& operator=(const ComPortLink&) = delete;

 private:
  std::string path;
};

struct Setting {
  std::string wineRun;
  std::string wineDir;
  pid_t server;
};

struct Turn {
  double framesPerSecond = 0;
  double programSecondsPerFrame = 0;
  double serverSecondsPerFrame = 0;
};

struct Build {
  const char* name;
  std::string program;
  std::vector<Turn> turns;
};

bool measureTurn(const Setting& setting, Build& build) {
  PseudoTerminal device;
  const ComPortLink port(setting.wineDir, device.slavePath());
  ViewerProcess process(setting.wineRun, device.slavePath(), {}, {setting.wineDir, build.program, "--port", "1"});
  if (!process.waitForCaption(connectedCaption, connectPatience)) {
    std::fprintf(stderr, "bench: %s did not connect to COM1 under Wine\n", build.name);
    return false;
  }
  // Two full frames in turn, so that every code of every frame changes and each is drawn whole.
  const FrameFlood flood(device, {fullFrame(0), fullFrame(1)});
  std::this_thread::sleep_for(warmUp);
  const std::uint64_t framesBefore = flood.framesWritten();
  const double programBefore = processorSeconds(process.pid());
  const double serverBefore = processorSeconds(setting.server);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double frames = static_cast<double>(flood.framesWritten() - framesBefore);
  const double program = processorSeconds(process.pid()) - programBefore;
  const double server = processorSeconds(setting.server) - serverBefore;
  const double seconds = secondsOf(std::chrono::steady_clock::now() - start);
  if (frames <= 0 || program < 0 || server < 0) {
    std::fprintf(stderr, "bench: %s took no frames under Wine, or a process went away\n", build.name);
    return false;
  }
  const Turn turn{frames / seconds, program / frames, server / frames};
  std::fprintf(stderr,
               "%s under Wine: %.0f frames/s, %.0f us of processor time a frame (+%.0f us in the Wine server)\n",
               build.name, turn.framesPerSecond, turn.programSecondsPerFrame * 1e6, turn.serverSecondsPerFrame * 1e6);
  build.turns.push_back(turn);
  return true;
}

template <typename Field>
double medianOf(const Build& build, Field field) {
  std::vector<double> values;
  for (const Turn& turn : build.turns) values.push_back(turn.*field);
  return values.empty() ? 0 : median(values);
}

std::string figuresOf(const Build& build) {
  return formatted("%.0f us", medianOf(build, &Turn::programSecondsPerFrame) * 1e6) +
         formatted(" (+%.0f us in the Wine server)", medianOf(build, &Turn::serverSecondsPerFrame) * 1e6) +
         formatted(" at %.0f frames/s", medianOf(build, &Turn::framesPerSecond));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s WINE_RUN WINE_DIR WINESERVER_PID PROGRAM.exe [EARLIER_PROGRAM.exe]\n", argv[0]);
    return 2;
  }
  const Setting setting{argv[1], argv[2], static_cast<pid_t>(std::atol(argv[3]))};
  std::ifstream command("/proc/" + std::to_string(setting.server) + "/comm");
  std::string name;
  if (!std::getline(command, name) || name.rfind("wineserver", 0) != 0) {
    std::fprintf(stderr, "bench: process %s is no Wine server\n", argv[3]);
    return 1;
  }
  Build ours{"this build", argv[4], {}};
  Build earlier{"earlier build", argc == 6 ? argv[5] : "", {}};
  for (int round = 0; round < rounds; ++round) {
    Build* order[] = {&earlier, &ours};
    if (round % 2) std::swap(order[0], order[1]);
    for (Build* build : order)
      if (!build->program.empty() && !measureTurn(setting, *build)) return 1;
  }

  const double oursProgram = medianOf(ours, &Turn::programSecondsPerFrame);
  const double oursServer = medianOf(ours, &Turn::serverSecondsPerFrame);
  if (earlier.program.empty()) {
    printRow("7h CPU per frame at full speed under Wine (Windows build)", figuresOf(ours), "-", "-", "-", "-");
    return 0;
  }
  const double earlierProgram = medianOf(earlier, &Turn::programSecondsPerFrame);
  const double earlierServer = medianOf(earlier, &Turn::serverSecondsPerFrame);
  const double programRatio = earlierProgram > 0 ? oursProgram / earlierProgram : 0;
  const double bothRatio =
      earlierProgram + earlierServer > 0 ? (oursProgram + oursServer) / (earlierProgram + earlierServer) : 0;
  printRow("7h CPU per frame at full speed under Wine against an earlier Windows build", figuresOf(ours),
           "earlier build " + figuresOf(earlier), formatted("%.2f", programRatio), "<= 0.6",
           verdict(programRatio > 0 && programRatio <= 0.6));
  printRow("7i the same with the Wine server's time", formatted("%.0f us", (oursProgram + oursServer) * 1e6),
           formatted("earlier build %.0f us", (earlierProgram + earlierServer) * 1e6), formatted("%.2f", bothRatio),
           "<= 0.6", verdict(bothRatio > 0 && bothRatio <= 0.6));
  return 0;
}
