/*
 * Turns one SDL event into at most one command, trying the bound keys before the digits.
 */
#include "viewer/window/key_commands.h"

#include "link/port_keys.h"

ViewerCommand commandFor(const SDL_Event& event) {
  using Kind = ViewerCommand::Kind;
  if (event.type == SDL_QUIT) return {Kind::CloseWindow};
  if (event.type != SDL_KEYUP) return {};
  const SDLKey key = event.key.keysym.sym;
  for (const KeyBinding& binding : keyBindings)
    if (key == binding.key || (binding.alsoKey != SDLK_UNKNOWN && key == binding.alsoKey)) return {binding.action};
  // Keypad digits have symbols of their own and fall through.
  if (key >= SDLK_1 && key < SDLK_1 + portKeyCount) return {Kind::ConnectPort, key - SDLK_0};
  return {};
}
