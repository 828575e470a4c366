// What each SDL event asks of the viewer. Only key releases and the close request count; a key is
// known by its symbol alone, whatever the modifiers.
#pragma once

#include "SDL.h"

// The capture keys.
inline constexpr SDLKey screenshotKey = SDLK_s;  // the window's picture as a PNG
inline constexpr SDLKey recordKey = SDLK_r;      // starts or ends a GIF recording

// The viewing keys. Where + is a shifted key its symbol is that of the key itself, =; both zoom in.
inline constexpr SDLKey zoomInKey = SDLK_PLUS;             // one step larger
inline constexpr SDLKey zoomInUnshiftedKey = SDLK_EQUALS;  // the same, unshifted
inline constexpr SDLKey zoomOutKey = SDLK_MINUS;           // one step smaller
inline constexpr SDLKey lineStatisticsKey = SDLK_i;        // the running connection's statistics line

// The on-screen text keys.
inline constexpr SDLKey onScreenTextKey = SDLK_o;   // all on-screen text off, and on again
inline constexpr SDLKey helpKey = SDLK_h;           // shows or hides the help panel
inline constexpr SDLKey helpFunctionKey = SDLK_F1;  // the same
// The keys of a file played with --play.
inline constexpr SDLKey pausePlaybackKey = SDLK_SPACE;  // pauses or resumes
inline constexpr SDLKey stepPlaybackKey = SDLK_PERIOD;  // while paused: on to the next frame's end

struct ViewerCommand {
  enum class Kind {
    None,
    ConnectPort,         // main-keyboard 1 to 8
    DisconnectPort,      // d
    Exit,                // Escape
    CloseWindow,         // the window's close request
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
  Kind kind = Kind::None;
  int port = 0;  // 1 to 8 for ConnectPort
};

ViewerCommand commandFor(const SDL_Event& event);
