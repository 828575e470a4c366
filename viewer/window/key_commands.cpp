#include "viewer/window/key_commands.h"

#include "link/port_keys.h"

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
  if (key == screenshotKey) return {Kind::Screenshot};
  if (key == recordKey) return {Kind::ToggleRecording};
  if (key == onScreenTextKey) return {Kind::ToggleOnScreenText};
  if (key == helpKey || key == helpFunctionKey) return {Kind::ToggleHelp};
  if (key == pausePlaybackKey) return {Kind::PausePlayback};
  if (key == stepPlaybackKey) return {Kind::StepPlayback};
  // Keypad digits have symbols of their own and fall through.
  if (key >= SDLK_1 && key < SDLK_1 + portKeyCount) return {Kind::ConnectPort, key - SDLK_0};
  return {};
}
