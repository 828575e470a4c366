#include "viewer/key_commands.h"

namespace {

// Zoom in. Where + is a shifted key its symbol is that of the key itself, =; both count.
constexpr SDLKey zoomInKey = SDLK_PLUS;
constexpr SDLKey zoomInUnshiftedKey = SDLK_EQUALS;
// Zoom out.
constexpr SDLKey zoomOutKey = SDLK_MINUS;
// One line of statistics for the running connection on standard output.
constexpr SDLKey lineStatisticsKey = SDLK_i;

}  // namespace

ViewerCommand commandFor(const SDL_Event& event) {
  using Kind = ViewerCommand::Kind;
  if (event.type == SDL_QUIT) return {Kind::CloseWindow};
  if (event.type != SDL_KEYUP) return {};
  const SDLKey key = event.key.keysym.sym;
  if (key == SDLK_ESCAPE) return {Kind::Exit};
  if (key == SDLK_d) return {Kind::DisconnectPort};
  if (key == zoomInKey || key == zoomInUnshiftedKey) return {Kind::ZoomIn};
  if (key == zoomOutKey) return {Kind::ZoomOut};
  if (key == lineStatisticsKey) return {Kind::ShowLineStatistics};
  // Keypad digits have symbols of their own and fall through.
  if (key >= SDLK_1 && key <= SDLK_8) return {Kind::ConnectPort, key - SDLK_0};
  return {};
}
