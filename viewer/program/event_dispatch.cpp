#include "viewer/program/event_dispatch.h"

#include <cstdio>
#include <string>

#include "viewer/capturing/capture_session.h"
#include "viewer/connection/port_commands.h"
#include "viewer/options/exit_status.h"
#include "viewer/osd/message_log.h"
#include "viewer/osd/overlay.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/stop_signals.h"
#include "viewer/window/key_commands.h"
#include "viewer/window/window_presenter.h"

namespace {

// Said on screen when the zoom stays; false when the window is lost.
bool reportZoomChange(const ZoomChange& change) {
  using Outcome = ZoomChange::Outcome;
  const std::string zoom = "Zoom " + std::to_string(change.zoom);
  switch (change.outcome) {
    case Outcome::Changed:
      break;
    case Outcome::AtSmallest:
      logMessage(zoom + " is the smallest");
      break;
    case Outcome::AtLargest:
      logMessage(zoom + " is the largest");
      break;
    case Outcome::AtLargestFits:
      logMessage(zoom + " is the largest that fits the screen");
      break;
    case Outcome::Failed:
      std::fprintf(stderr, "Unable to set X_ResolutionxY_Resolution video: %s\n", change.error.c_str());
      return false;
  }
  return true;
}

// A port key or d ends a file's playing as it ends a link.
void endConnection() {
  stopPlayback();
  disconnectPort();
}

// The statistics line the disconnect prints, and under it on screen which port went.
void disconnectOnKey() {
  const bool wasConnected = connectionRunning();
  // The name the connection keeps is said after it has ended.
  const std::string& name = connectionPortName();
  endConnection();
  if (wasConnected) logMessage(name + " disconnected");
}

}  // namespace

std::optional<int> handlePendingEvents() {
  if (stopSignalReceived()) {
    // As the close request.
    endConnection();
    return exitDone;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    const ViewerCommand command = commandFor(event);
    // Any other key puts the help away and still does what it does.
    if (event.type == SDL_KEYUP && command.kind != ViewerCommand::Kind::ToggleHelp) hideHelp();
    switch (command.kind) {
      case ViewerCommand::Kind::None:
        break;
      case ViewerCommand::Kind::ConnectPort:
        stopPlayback();
        connectPort(command.port);
        break;
      case ViewerCommand::Kind::DisconnectPort:
        disconnectOnKey();
        break;
      case ViewerCommand::Kind::ZoomIn:
      case ViewerCommand::Kind::ZoomOut:
        if (!reportZoomChange(changeWindowZoom(command.kind == ViewerCommand::Kind::ZoomIn ? +1 : -1))) {
          endConnection();
          return exitFailed;
        }
        break;
      case ViewerCommand::Kind::ShowLineStatistics:
        // Not a console line: there never was one for this, and a terminal user sees the caption.
        if (!printLineStatistics()) logMessage("Not connected: no statistics to show");
        break;
      case ViewerCommand::Kind::Screenshot:
        takeScreenshot();
        break;
      case ViewerCommand::Kind::ToggleRecording:
        toggleRecording();
        break;
      case ViewerCommand::Kind::ToggleOnScreenText:
        toggleOnScreenText();
        break;
      case ViewerCommand::Kind::ToggleHelp:
        toggleHelp();
        break;
      case ViewerCommand::Kind::PausePlayback:
        togglePlaybackPause();
        break;
      case ViewerCommand::Kind::StepPlayback:
        stepPlaybackFrame();
        break;
      case ViewerCommand::Kind::Exit:
      case ViewerCommand::Kind::CloseWindow:
        // Even on Escape the worker is ended first: SDL_Quit at exit must not take the video
        // layer away while the worker still hands frames to it.
        endConnection();
        return exitDone;
    }
  }
  return std::nullopt;
}
