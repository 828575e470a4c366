/*
 * Feeds hand-made SDL events to commandFor and checks which viewer command comes back. No window
 * or display is needed, because each event is a plain value filled in by a helper. The table pairs
 * releases with presses of the same keys: the release gives the command and the press gives none,
 * so one keystroke acts once.
 */
#include <gtest/gtest.h>

#include "viewer/window/key_commands.h"

namespace {

using Kind = ViewerCommand::Kind;

// Starts from a zeroed event, so that fields not set here have a known value. The state is derived
// from the type, because SDL reports both and they must agree.
SDL_Event keyEvent(Uint8 type, SDLKey key, SDLMod modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.mod = modifiers;
  return event;
}

// `port` counts only when `kind` is ConnectPort; the 0 in the other rows is not compared.
struct KeyCase {
  const char* name;
  SDL_Event event;
  Kind kind;
  int port;
};

class KeyCommandTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCommandTest, EventGivesItsCommand) {
  const ViewerCommand command = commandFor(GetParam().event);
  EXPECT_EQ(command.kind, GetParam().kind);
  // Other kinds make no promise about the port, so it is checked for ConnectPort alone.
  if (GetParam().kind == Kind::ConnectPort) {
    EXPECT_EQ(command.port, GetParam().port);
  }
}

// What SDL sends when the window is asked to close. It has no key data, so commandFor must go by
// the event's type before it looks at a key.
SDL_Event quitEvent() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

// Digits 0 and 9 stand just outside the range 1 to 8 and give nothing; the keypad's digits have
// key symbols of their own and give nothing either. Shift or Control held does not change a
// command. Equals zooms in with or without Shift, since on many keyboards plus is the shifted
// equals key and SDL names the key, not the character. Escape and the close request stay different
// kinds.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCommandTest,
    ::testing::Values(KeyCase{"Release1", keyEvent(SDL_KEYUP, SDLK_1), Kind::ConnectPort, 1},
                      KeyCase{"Release5", keyEvent(SDL_KEYUP, SDLK_5), Kind::ConnectPort, 5},
                      KeyCase{"Release8", keyEvent(SDL_KEYUP, SDLK_8), Kind::ConnectPort, 8},
                      KeyCase{"ShiftedRelease3", keyEvent(SDL_KEYUP, SDLK_3, KMOD_LSHIFT), Kind::ConnectPort, 3},
                      KeyCase{"Release0", keyEvent(SDL_KEYUP, SDLK_0), Kind::None, 0},
                      KeyCase{"Release9", keyEvent(SDL_KEYUP, SDLK_9), Kind::None, 0},
                      KeyCase{"ReleaseKeypad1", keyEvent(SDL_KEYUP, SDLK_KP1), Kind::None, 0},
                      KeyCase{"ReleaseKeypad8", keyEvent(SDL_KEYUP, SDLK_KP8), Kind::None, 0},
                      KeyCase{"Press1", keyEvent(SDL_KEYDOWN, SDLK_1), Kind::None, 0},
                      KeyCase{"ReleaseD", keyEvent(SDL_KEYUP, SDLK_d), Kind::DisconnectPort, 0},
                      KeyCase{"ControlReleaseD", keyEvent(SDL_KEYUP, SDLK_d, KMOD_LCTRL), Kind::DisconnectPort, 0},
                      KeyCase{"PressD", keyEvent(SDL_KEYDOWN, SDLK_d), Kind::None, 0},
                      KeyCase{"ReleaseEscape", keyEvent(SDL_KEYUP, SDLK_ESCAPE), Kind::Exit, 0},
                      KeyCase{"PressEscape", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), Kind::None, 0},
                      KeyCase{"ReleasePlus", keyEvent(SDL_KEYUP, SDLK_PLUS), Kind::ZoomIn, 0},
                      KeyCase{"ShiftedReleaseEquals", keyEvent(SDL_KEYUP, SDLK_EQUALS, KMOD_LSHIFT), Kind::ZoomIn, 0},
                      KeyCase{"ReleaseEquals", keyEvent(SDL_KEYUP, SDLK_EQUALS), Kind::ZoomIn, 0},
                      KeyCase{"PressEquals", keyEvent(SDL_KEYDOWN, SDLK_EQUALS), Kind::None, 0},
                      KeyCase{"ReleaseMinus", keyEvent(SDL_KEYUP, SDLK_MINUS), Kind::ZoomOut, 0},
                      KeyCase{"PressMinus", keyEvent(SDL_KEYDOWN, SDLK_MINUS), Kind::None, 0},
                      KeyCase{"ReleaseI", keyEvent(SDL_KEYUP, SDLK_i), Kind::ShowLineStatistics, 0},
                      KeyCase{"PressI", keyEvent(SDL_KEYDOWN, SDLK_i), Kind::None, 0},
                      KeyCase{"ReleaseOther", keyEvent(SDL_KEYUP, SDLK_x), Kind::None, 0},
                      KeyCase{"CloseRequest", quitEvent(), Kind::CloseWindow, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
