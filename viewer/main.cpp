// SDL's start-up code calls main (on some systems under another name, which SDL.h arranges).
#include <cstdio>
#include <string_view>
#include <vector>

#include "SDL.h"
#include "capture/capture_file.h"
#include "viewer/capture_session.h"
#include "viewer/command_line.h"
#include "viewer/headless_capture.h"
#include "viewer/line_saving.h"
#include "viewer/port_commands.h"
#include "viewer/port_listing.h"
#include "viewer/program_version.h"
#include "viewer/raw_playback.h"
#include "viewer/viewer.h"

namespace {

constexpr int badCommandLineStatus = 2;

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParsedCommandLine parsed = parseCommandLine(args);
  const ViewerOptions& options = parsed.options;
  // Before any window: a script that got its options wrong learns it from the status alone.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return badCommandLineStatus;
  }
  if (options.showHelp) {
    std::fputs(helpText().c_str(), stdout);
    return 0;
  }
  if (options.showVersion) {
    std::printf("%s %s\n", programName, programVersion);
    return 0;
  }
  if (!options.recordPath.empty() && !options.force && fileExists(options.recordPath)) {
    std::fprintf(stderr, "%s: %s already exists (give --force to replace it)\n", programName,
                 options.recordPath.c_str());
    return badCommandLineStatus;
  }
  if (!options.playPath.empty() && !checkPlaybackFile(options.playPath)) return badCommandLineStatus;
  if (const int status = startLineSaving(options); status != 0) return status;
  if (options.noWindow) {
    const int status = runHeadlessCapture(options);
    return finishLineSaving() || status != 0 ? status : 1;
  }

  setAutomaticReconnect(!options.noReconnect);
  setLineRate(options.baudRate);
  startViewer(options.zoom);
  printPortChoices(options.baudRate);
  startCapture(options);
  // As if the key had been released.
  if (!options.port.empty()) connectPortNamed(options.port);
  if (!options.playPath.empty()) startPlayback(options.playPath, options.fast, true);
  const int status = runEventLoop();
  finishCapture();
  finishLineSaving();
  return status;
}
