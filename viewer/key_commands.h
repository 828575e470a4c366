// What each SDL event asks of the viewer. Only key releases and the close request count; a key is
// known by its symbol alone, whatever the modifiers.
#pragma once

#include "SDL.h"

// The capture keys.
inline constexpr SDLKey screenshotKey = SDLK_s;  // the window's picture as a PNG
inline constexpr SDLKey recordKey = SDLK_r;      // starts or ends a GIF recording

struct ViewerCommand {
  enum class Kind {
    None,
    ConnectPort,     // main-keyboard 1 to 8
    DisconnectPort,  // d
    Exit,            // Escape
    CloseWindow,     // the window's close request
    Screenshot,      // screenshotKey
    ToggleRecording, // recordKey
  };
  Kind kind = Kind::None;
  int port = 0;  // 1 to 8 for ConnectPort
};

ViewerCommand commandFor(const SDL_Event& event);
