// SDL's start-up code calls main (on some systems under another name, which SDL.h arranges).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "SDL.h"
#include "capture/capture_file.h"
#include "text/user_message.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/capturing/pictures_folder.h"
#include "viewer/capturing/screen_check_session.h"
#include "viewer/connection/keyed_ports.h"
#include "viewer/connection/port_commands.h"
#include "viewer/connection/port_list_watch.h"
#include "viewer/connection/port_listing.h"
#include "viewer/headless/headless_capture.h"
#include "viewer/options/command_line.h"
#include "viewer/options/exit_status.h"
#include "viewer/options/program_version.h"
#include "viewer/osd/overlay.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/console_start.h"
#include "viewer/process/stop_signals.h"
#include "viewer/program/on_screen_facts.h"
#include "viewer/program/viewer.h"
#include "viewer/saving/line_saving.h"
#include "viewer/serving/serve_session.h"
#include "viewer/window/screen_scale.h"
#include "viewer/window/window_handoff.h"

namespace {

// The keys' captures: --capture-dir; else, started from the desktop (or asked to), a folder of
// their own in Pictures; else the current folder, by its whole path, so that every saved file is
// printed by a path that finds it from anywhere. True when the folder is to be made first.
bool chooseCaptureFolder(ViewerOptions& options, bool fromConsole) {
  if (!options.captureDir.empty()) return false;
  if (!fromConsole || options.capturesToPictures) {
    const std::string pictures = picturesFolder();
    if (!pictures.empty()) {
      options.captureDir = pathIn(pictures, picturesSubfolder);
      return true;
    }
  }
  options.captureDir = currentFolder();
  return false;
}

// What each connection's opening, bytes and end mean beyond the connection itself: the window's
// caption, handed to the main thread, and the line's saving.
void showConnected() { handOffCaption(WindowCaption::Connected); }
void showPortChoice() {
  saveConnectionEnd();
  handOffCaption(WindowCaption::SelectPort);
}
constexpr ConnectionListeners windowListeners{showConnected, saveLineBytes, showPortChoice};
// A played file's connections are shown as a port's, under the file's name.
void showPlaying() { handOffCaption(WindowCaption::Playing); }
void showPlayingEnded() { handOffCaption(WindowCaption::SelectPort); }
constexpr PlaybackListeners windowPlaybackListeners{showPlaying, showPlayingEnded};
// Without a window only the line's saving listens.
constexpr ConnectionListeners headlessListeners{nullptr, saveLineBytes, saveConnectionEnd};

}  // namespace

int main(int argc, char* argv[]) {
  const bool fromConsole = joinStartingConsole();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  ParsedCommandLine parsed = parseCommandLine(args);
  ViewerOptions& options = parsed.options;
  // Before any window: a script that got its options wrong learns it from the status alone.
  if (!parsed.error.empty()) {
    printLine(stderr, "%s\n", parsed.error.c_str());
    return exitBadCommandLine;
  }
  if (options.showHelp) {
    std::fputs(helpText().c_str(), stdout);
    return exitDone;
  }
  if (options.showVersion) {
    printLine(stdout, "%s %s\n", programName, programVersion);
    return exitDone;
  }
  // From the first moment a script can see the program running (the serving line, a file being
  // saved), a stop signal ends it through its own ending: files finished, threads joined.
  catchStopSignals();
  for (std::string* path : {&options.captureDir, &options.recordPath, &options.pngDir, &options.junitPath})
    *path = systemPath(*path);
  for (std::string& path : options.expectPaths) path = systemPath(path);
  for (const std::string& problem : {captureStartProblem(options), screenCheckStartProblem(options)})
    if (!problem.empty()) {
      printLine(stderr, "%s: %s\n", programName, problem.c_str());
      return exitBadCommandLine;
    }
  if (!options.playPath.empty() && !checkPlaybackFile(options.playPath)) return exitBadCommandLine;
  // Before any window, like a bad command line: a port already taken is the user's to change.
  if (options.serve && !startServing(options)) return exitBadCommandLine;
  if (const int status = startLineSaving(options); status != 0) {
    stopServing();
    return status;
  }
  if (options.noWindow) {
    setConnectionListeners(headlessListeners);
    const int status = runHeadlessCapture(options);
    stopServing();
    const bool lineSavedWhole = finishLineSaving();
    return status == exitDone && (!lineSavedWhole || screenCheckFilesFailed()) ? exitFailed : status;
  }

  setConnectionListeners(windowListeners);
  setAutomaticReconnect(!options.noReconnect);
  setLineRate(options.baudRate);
  setOnScreenTextShown(!options.noOsd);
  startViewer(options.zoomChosen ? options.zoom : zoomForScreenScale());
  // A played file needs no port: its lines and advice would only mislead.
  if (options.playPath.empty()) {
    const std::vector<PortChoice> ports = printPortChoices(options.baudRate);
    if (!options.port.empty()) givePortKeyTo(options.port, ports);
    setStartPorts(ports);
    // However the program ends, the watcher's thread is joined first.
    if (startPortListWatch(ports))
      std::atexit(stopPortListWatch);
    else
      tellUser(stderr, "Cannot watch for ports that come and go: %s; the list stays as it was at start\n",
               std::strerror(errno));
  }
  const bool makeCaptureFolder = chooseCaptureFolder(options, fromConsole);
  setCaptureFolder(options.captureDir);
  startCapture(options, makeCaptureFolder);
  startScreenCheck();
  // As if the key had been released.
  if (!options.port.empty()) connectPortNamed(options.port);
  if (!options.playPath.empty()) {
    setPlayingCaption("Morqa Screen Capture - " + playedFileName(options.playPath));
    startPlayback(options.playPath, options.fast, windowPlaybackListeners);
  }
  const int status = runEventLoop();
  finishCapture();
  finishScreenCheck();
  stopServing();
  const bool lineSavedWhole = finishLineSaving();
  // As headless: a capture file not written whole turns a success into a failure.
  return status == exitDone && (captureFailed() || screenCheckFilesFailed() || !lineSavedWhole) ? exitFailed : status;
}
