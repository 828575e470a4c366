// morqa-sim: plays the device end of the serial line for the viewer.
#include <csignal>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "tools/frame_streamer.h"
#include "tools/own_pty_line.h"
#include "tools/play_list.h"
#include "tools/raw_replay.h"
#include "tools/serial_port_line.h"
#include "tools/sim_options.h"
#include "tools/stop_signals.h"

namespace {

constexpr int runFailed = 1;
constexpr int badArguments = 2;

// Opens the output the options chose and prints the reason itself when that fails, so callers only
// test for null.
std::unique_ptr<DeviceLine> openLine(const SimOptions& options, std::uint32_t baudRate) {
  if (options.output == OutputKind::Port) {
    auto opened = SerialPortLine::open(options.portPath, baudRate);
    if (!opened.line) std::cerr << "morqa-sim: " << opened.error << std::endl;
    // The explicit move is needed: a member of a local is not moved implicitly, and a unique_ptr
    // cannot be copied.
    return std::move(opened.line);
  }
  auto created = OwnPtyLine::create(baudRate);
  if (!created.line) {
    std::cerr << "morqa-sim: " << created.error << std::endl;
    return nullptr;
  }
  // A script reads this first line to learn which device to hand the viewer.
  std::cout << "device: " << created.line->path() << std::endl;
  return std::move(created.line);
}

// Checks the whole file before opening a line: the line needs the file's rate, and a malformed
// file ends with the bad-arguments status before a byte is sent.
int replay(const SimOptions& options) {
  std::uint32_t fileRate = 0;
  if (const std::string problem = checkReplayFile(options.replayPath, fileRate); !problem.empty()) {
    std::cerr << "morqa-sim: " << problem << std::endl;
    return badArguments;
  }
  std::signal(SIGPIPE, SIG_IGN);
  StopSignals signals;
  // A file from another writer may hold no usable rate: the line then keeps the default one.
  const bool fileRateUsable = fileRate >= 1 && fileRate <= maxBaudRate;
  // A file recorded at 921600 sets the line to 921600, but with --baud 115200 the line gets
  // 115200. This rate does not reach replayFile, which takes its timing from the records.
  const std::uint32_t rate = options.baudGiven || !fileRateUsable ? options.baudRate : fileRate;
  const std::unique_ptr<DeviceLine> line = openLine(options, rate);
  if (!line) return runFailed;
  const ReplayOutcome outcome = replayFile(*line, options.replayPath, options.paced, signals, std::cerr);
  if (!outcome.error.empty()) {
    std::cerr << "morqa-sim: " << line->name() << ": " << outcome.error << std::endl;
    return runFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParseResult parsed = parseArguments(args);
  if (!parsed.options) {
    std::cerr << "morqa-sim: " << parsed.error << " (see morqa-sim --help)" << std::endl;
    return badArguments;
  }
  const SimOptions& options = *parsed.options;
  if (options.showHelp) {
    std::cout << helpText();
    return 0;
  }

  // A replay takes its bytes from the file alone, so it branches off before scenes or pictures are
  // prepared.
  if (!options.replayPath.empty()) return replay(options);

  // Built before the line is opened, so a picture that cannot be used ends the run before a port
  // is touched or a device path printed.
  const PlayList list = buildPlayList(options);
  if (!list.error.empty()) {
    std::cerr << "morqa-sim: " << list.error << std::endl;
    return runFailed;
  }

  // A script that stopped reading our output must not take us down mid-frame.
  std::signal(SIGPIPE, SIG_IGN);
  StopSignals signals;
  const std::unique_ptr<DeviceLine> line = openLine(options, options.baudRate);
  if (!line) return runFailed;

  // The values follow StreamPlan's field order, so a field added there in the middle shifts them;
  // `loop` is the opposite of --once.
  const StreamPlan plan{list.frames, !options.once, options.frameLimit, options.paced, options.baudRate};
  const StreamOutcome outcome = streamFrames(*line, plan, signals, std::cerr);
  if (!outcome.error.empty()) {
    std::cerr << "morqa-sim: " << line->name() << ": " << outcome.error << std::endl;
    return runFailed;
  }
  return 0;
}
