// Rows 10a, 10b: how fast the real program captures with no window when full frames pour in at
// the pseudo-terminal's full speed. Each turn runs `morqa-capture --no-window --frames N` against
// a flood, with every frame as a PNG (--png-dir), as a GIF recording (--record), or with nothing
// written (the limit: the link and the decoder alone), the three taking turns; the figure is the
// median of N over the time from the program's start to its end, which includes writing the last
// file. Without a window no frame is ever dropped: a writer that falls behind holds the line, so
// the rate is that of the slowest writer.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/table_row.h"

extern char** environ;

namespace {

constexpr int rounds = 5;
constexpr int framesPerTurn = 1000;

enum class Writes { Nothing, Pngs, Recording };

// Frames a second of one run, or a negative number when the program failed.
double captureTurn(const std::string& capture, Writes writes, const std::string& scratch) {
  PseudoTerminal device;
  FrameFlood flood(device);
  std::vector<std::string> args = {
      capture, "--no-window", "--port", device.slavePath(), "--frames", std::to_string(framesPerTurn)};
  if (writes == Writes::Pngs) args.insert(args.end(), {"--png-dir", scratch + "/pngs"});
  if (writes == Writes::Recording) args.insert(args.end(), {"--record", scratch + "/run.gif", "--force"});
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  if (posix_spawn(&child, capture.c_str(), &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ignored;
  std::filesystem::remove_all(scratch + "/pngs", ignored);
  std::filesystem::remove(scratch + "/run.gif", ignored);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return framesPerTurn / seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MORQA_CAPTURE\n", argv[0]);
    return 2;
  }
  char folder[] = "/tmp/morqa-bench-headless-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::vector<double> bare, pngs, recording;
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(captureTurn(argv[1], Writes::Nothing, folder));
    pngs.push_back(captureTurn(argv[1], Writes::Pngs, folder));
    recording.push_back(captureTurn(argv[1], Writes::Recording, folder));
    std::fprintf(stderr, "round %d: %.0f frames/s with nothing written, %.0f with PNGs, %.0f with a recording\n",
                 round + 1, bare.back(), pngs.back(), recording.back());
    if (bare.back() < 0 || pngs.back() < 0 || recording.back() < 0) {
      std::fprintf(stderr, "bench: a capture run failed\n");
      return 1;
    }
  }
  std::filesystem::remove_all(folder);
  const double without = median(bare);
  const std::string limit = formatted("nothing written: %.0f frames/s", without);
  printRow("10a headless --png-dir at full speed (full frames)", formatted("%.0f frames/s", median(pngs)), limit,
           formatted("%.2f", median(pngs) / without), "-", "-");
  printRow("10b headless --record at full speed (full frames)", formatted("%.0f frames/s", median(recording)), limit,
           formatted("%.2f", median(recording) / without), "-", "-");
  return 0;
}
