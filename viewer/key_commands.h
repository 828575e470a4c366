// What each SDL event asks of the viewer. Only key releases and the close request count; a key is
// known by its symbol alone, whatever the modifiers.
#pragma once

#include "SDL.h"

struct ViewerCommand {
  enum class Kind {
    None,
    ConnectPort,     // main-keyboard 1 to 8
    DisconnectPort,  // d
    Exit,            // Escape
    CloseWindow,     // the window's close request
    ZoomIn,          // + or =
    ZoomOut,         // -
    ShowLineStatistics,  // i
  };
  Kind kind = Kind::None;
  int port = 0;  // 1 to 8 for ConnectPort
};

ViewerCommand commandFor(const SDL_Event& event);
