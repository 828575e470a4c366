// Rows 10a-10c: how fast the real program captures with no window when full frames pour in at
// the pseudo-terminal's full speed. Each turn runs `morqa-capture --no-window --frames N` against
// a flood, with every frame as a PNG (--png-dir), as a GIF recording (--record), or with nothing
// written (the limit: the link and the decoder alone), taking turns; the figure is the median of
// N over the time from the program's start to its end, which includes writing the last file.
// Without a window no frame is ever dropped: a writer that falls behind holds the line, so the
// rate is that of the slowest writer. The frames are the benchmarks' patterned ones (10a, 10b),
// which compress well, and noise (10c), the PNG encoders' worst case.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/frame_bytes.h"
#include "bench/frame_flood.h"
#include "bench/median.h"
#include "bench/table_row.h"

extern char** environ;

namespace {

constexpr int rounds = 5;
constexpr int framesPerTurn = 1000;

enum class Writes { Nothing, Pngs, Recording };
enum class Frames { Patterned, Noise };

// Full frames of codes with no pattern, a few of them in turn.
class NoiseFlood {
 public:
  explicit NoiseFlood(PseudoTerminal& device)
      : writer([this, &device] {
          std::vector<std::vector<std::uint8_t>> frames;
          std::uint32_t seed = 1;
          for (int i = 0; i < 8; ++i) {
            std::vector<std::uint8_t> codes(fullFrameCodes);
            for (auto& code : codes) {
              seed = seed * 1664525u + 1013904223u;
              code = static_cast<std::uint8_t>((seed >> 24) % 0xFF);
            }
            frames.push_back(wireFrame(canvasWidth, canvasHeight, codes));
          }
          for (std::size_t i = 0; device.send(frames[i % frames.size()], std::chrono::hours(24), &stop); ++i) {
          }
        }) {}
  ~NoiseFlood() {
    stop.store(true);
    writer.join();
  }
  NoiseFlood(const NoiseFlood&) = delete;
  NoiseFlood& operator=(const NoiseFlood&) = delete;

 private:
  std::atomic<bool> stop{false};
  std::thread writer;
};

// Frames a second of one run, or a negative number when the program failed.
double captureTurn(const std::string& capture, Writes writes, Frames frames, const std::string& scratch) {
  PseudoTerminal device;
  std::optional<FrameFlood> patterned;
  std::optional<NoiseFlood> noise;
  if (frames == Frames::Patterned)
    patterned.emplace(device);
  else
    noise.emplace(device);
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
  std::vector<double> bare, pngs, recording, bareNoise, pngsNoise;
  for (int round = 0; round < rounds; ++round) {
    bare.push_back(captureTurn(argv[1], Writes::Nothing, Frames::Patterned, folder));
    pngs.push_back(captureTurn(argv[1], Writes::Pngs, Frames::Patterned, folder));
    recording.push_back(captureTurn(argv[1], Writes::Recording, Frames::Patterned, folder));
    bareNoise.push_back(captureTurn(argv[1], Writes::Nothing, Frames::Noise, folder));
    pngsNoise.push_back(captureTurn(argv[1], Writes::Pngs, Frames::Noise, folder));
    std::fprintf(stderr,
                 "round %d: patterned frames %.0f frames/s with nothing written, %.0f with PNGs, %.0f with a "
                 "recording; noise %.0f with nothing written, %.0f with PNGs\n",
                 round + 1, bare.back(), pngs.back(), recording.back(), bareNoise.back(), pngsNoise.back());
    for (const auto* turns : {&bare, &pngs, &recording, &bareNoise, &pngsNoise})
      if (turns->back() < 0) {
        std::fprintf(stderr, "bench: a capture run failed\n");
        return 1;
      }
  }
  std::filesystem::remove_all(folder);
  const auto row = [](const char* name, const std::vector<double>& turns, const std::vector<double>& limitTurns) {
    printRow(name, formatted("%.0f frames/s", median(turns)),
             formatted("nothing written: %.0f frames/s", median(limitTurns)),
             formatted("%.2f", median(turns) / median(limitTurns)), "-", "-");
  };
  row("13a headless --png-dir at full speed (full frames)", pngs, bare);
  row("13b headless --record at full speed (full frames)", recording, bare);
  row("13c headless --png-dir at full speed (noise frames)", pngsNoise, bareNoise);
  return 0;
}
