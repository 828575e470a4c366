#include "viewer/program/event_dispatch.h"

#include "viewer/capturing/capture_session.h"
#include "viewer/connection/port_commands.h"
#include "viewer/osd/overlay.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/stop_signals.h"
#include "viewer/window/key_commands.h"
#include "viewer/window/window_zoom.h"

bool handlePendingEvents() {
  if (stopSignalReceived()) {
    // As the close request.
    disconnectPort();
    return false;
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
        connectPort(command.port);
        break;
      case ViewerCommand::Kind::DisconnectPort:
        disconnectPort();
        break;
      case ViewerCommand::Kind::ZoomIn:
        changeWindowZoom(+1);
        break;
      case ViewerCommand::Kind::ZoomOut:
        changeWindowZoom(-1);
        break;
      case ViewerCommand::Kind::ShowLineStatistics:
        printLineStatistics();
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
        disconnectPort();
        return false;
    }
  }
  return true;
}
