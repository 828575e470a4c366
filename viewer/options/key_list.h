// The keys the window acts on, and how users are told of them. One table binds each key symbol to
// what it does and says it in words; the window's key handling (viewer/window/key_commands.cpp)
// looks keys up in it, and the help panel on screen and --help print it, so a key is added here,
// once. It sits before the window's room because the command line's help prints it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SDL.h"

enum class KeyAction : std::uint8_t {
  None,
  ConnectPort,         // main-keyboard 1 to 8 (link/port_keys.h)
  DisconnectPort,      // d
  Exit,                // Escape
  CloseWindow,         // the window's close request, no key
  Screenshot,          // screenshotKey
  ToggleRecording,     // recordKey
  ZoomIn,              // + or =
  ZoomOut,             // -
  ShowLineStatistics,  // i
  ToggleOnScreenText,  // onScreenTextKey
  ToggleHelp,          // helpKey or helpFunctionKey
  PausePlayback,       // pausePlaybackKey
  StepPlayback,        // stepPlaybackKey
};

// The capture keys.
inline constexpr SDLKey screenshotKey = SDLK_s;  // the window's picture as a PNG
inline constexpr SDLKey recordKey = SDLK_r;      // starts or ends a GIF recording

// The viewing keys. Where + is a shifted key its symbol is that of the key itself, =; both zoom in.
inline constexpr SDLKey zoomInKey = SDLK_PLUS;             // one step larger
inline constexpr SDLKey zoomInUnshiftedKey = SDLK_EQUALS;  // the same, unshifted
inline constexpr SDLKey zoomOutKey = SDLK_MINUS;           // one step smaller
inline constexpr SDLKey lineStatisticsKey = SDLK_i;        // the running connection's statistics line
inline constexpr SDLKey disconnectKey = SDLK_d;
inline constexpr SDLKey exitKey = SDLK_ESCAPE;

// The on-screen text keys.
inline constexpr SDLKey onScreenTextKey = SDLK_o;   // all on-screen text off, and on again
inline constexpr SDLKey helpKey = SDLK_h;           // shows or hides the help panel
inline constexpr SDLKey helpFunctionKey = SDLK_F1;  // the same
// The keys of a file played with --play.
inline constexpr SDLKey pausePlaybackKey = SDLK_SPACE;  // pauses or resumes
inline constexpr SDLKey stepPlaybackKey = SDLK_PERIOD;  // while paused: on to the next frame's end

struct KeyBinding {
  SDLKey key;
  SDLKey alsoKey;  // SDLK_UNKNOWN for none
  KeyAction action;
  std::string_view names;  // as the key list shows them; empty for a key told in the row before
  std::string_view does;
  bool forPlayback;  // acts only while a file plays
};

// In the order the key list shows them. The port keys are not here: they are a range, told by
// portKeysLine().
inline constexpr KeyBinding keyBindings[] = {
    {disconnectKey, SDLK_UNKNOWN, KeyAction::DisconnectPort, "d", "disconnect", false},
    {screenshotKey, SDLK_UNKNOWN, KeyAction::Screenshot, "s", "save a screenshot (PNG)", false},
    {recordKey, SDLK_UNKNOWN, KeyAction::ToggleRecording, "r", "start or end a recording", false},
    {zoomInKey, zoomInUnshiftedKey, KeyAction::ZoomIn, "+ -", "zoom in, zoom out", false},
    {zoomOutKey, SDLK_UNKNOWN, KeyAction::ZoomOut, "", "", false},
    {lineStatisticsKey, SDLK_UNKNOWN, KeyAction::ShowLineStatistics, "i", "the connection's statistics", false},
    {onScreenTextKey, SDLK_UNKNOWN, KeyAction::ToggleOnScreenText, "o", "on-screen text off and on", false},
    {helpKey, helpFunctionKey, KeyAction::ToggleHelp, "h F1", "this help", false},
    // One row for the two, so that the help panel still fits the picture while a file plays.
    {pausePlaybackKey, SDLK_UNKNOWN, KeyAction::PausePlayback, "space .", "pause or resume; one frame on", true},
    {stepPlaybackKey, SDLK_UNKNOWN, KeyAction::StepPlayback, "", "", true},
    {exitKey, SDLK_UNKNOWN, KeyAction::Exit, "Escape", "quit", false},
};

// The list as lines of "KEYS   WHAT", the keys' column as wide as the widest names; the playback
// keys only when `withPlayback`.
std::vector<std::string> keyListLines(bool withPlayback);
