// What each SDL event asks of the viewer. Only key releases and the close request count; a key is
// known by its symbol alone, whatever the modifiers. The keys and what they do are bound in one
// table (viewer/options/key_list.h), which the help panel and --help print as well.
#pragma once

#include "SDL.h"
#include "viewer/options/key_list.h"

struct ViewerCommand {
  using Kind = KeyAction;
  Kind kind = Kind::None;
  int port = 0;  // 1 to 8 for ConnectPort
};

ViewerCommand commandFor(const SDL_Event& event);
