// SDL's start-up code calls main (on some systems under another name, which SDL.h arranges).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "SDL.h"
#include "viewer/capture_session.h"
#include "viewer/command_line.h"
#include "viewer/exit_status.h"
#include "viewer/headless_capture.h"
#include "viewer/port_commands.h"
#include "viewer/port_listing.h"
#include "viewer/program_version.h"
#include "viewer/viewer.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParsedCommandLine parsed = parseCommandLine(args);
  const ViewerOptions& options = parsed.options;
  // Before any window: a script that got its options wrong learns it from the status alone.
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return exitBadCommandLine;
  }
  if (options.showHelp) {
    std::fputs(helpText().c_str(), stdout);
    return exitDone;
  }
  if (options.showVersion) {
    std::printf("%s %s\n", programName, programVersion);
    return exitDone;
  }
  if (const std::string problem = captureStartProblem(options); !problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", programName, problem.c_str());
    return exitBadCommandLine;
  }
  if (options.noWindow) return runHeadlessCapture(options);

  setAutomaticReconnect(!options.noReconnect);
  startViewer(options.zoom);
  printPortChoices();
  startCapture(options);
  // As if the key had been released.
  if (!options.port.empty()) connectPortNamed(options.port);
  const int status = runEventLoop();
  finishCapture();
  return status;
}
