// The on-screen text over the picture: the start hint until the run's first frame, the progress
// of a connection's first frame on a slow line, lines of status and the recent messages at the
// bottom, the recording sign, and the help panel. It lives on the window surface only, never in
// the picture the capture takes, and the picture under it is drawn back exactly when it goes.
// Main thread only.
//
// The overlay knows nothing of the rest of the program: after each wake the program gathers what
// the text shows into an OnScreenFacts (viewer/program/on_screen_facts.cpp) and hands it to
// refreshOnScreenText, which works out the boxes and returns the areas whose picture must be drawn
// again (where a box went or came); the window's owner draws them, and calls paintOnScreenText, its
// overlay painter, over every area it draws.
//
// A new line of on-screen status: gather it into OnScreenFacts::statusLines in
// gatherOnScreenFacts (a line while its state lasts: it shows at the bottom, above the messages,
// wrapped to the window's width), or into a field of its own when it needs a box of its own here.
// A passing message instead goes through logMessage (viewer/osd/message_log.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SDL.h"

struct OnScreenFacts {
  bool connected = false;                  // the caption says so
  std::uint64_t framesShown = 0;           // frames the window has shown this run
  bool recording = false;                  // a key recording runs
  bool playing = false;                    // a file plays (--play)
  std::uint32_t lineRate = 0;              // baud
  std::vector<std::string> hintPortLines;  // the ports the start hint lists, or what to do when none
  std::vector<std::string> helpPortLines;  // the ports the help panel lists, and the hint when too many
  std::vector<std::string> statusLines;    // lasting state, shown above the messages

  // The connection's first frame, while none is drawn: the port's name and the codes in so far.
  struct FirstFrame {
    std::string portName;
    std::uint64_t framesDrawn = 0;
    std::uint32_t width = 0, height = 0;  // 0 x 0 until the frame's header is in
    std::uint64_t codes = 0;
  } firstFrame;
};

// On unless --no-osd; with it off nothing is ever drawn.
void setOnScreenTextShown(bool shown);
// The o key.
void toggleOnScreenText();

// The h and F1 keys, and any other key while the help shows.
void toggleHelp();
void hideHelp();
bool helpShowing();

// The help panel's capture folder (as --capture-dir gave it; empty for the current one).
void setCaptureFolder(const std::string& folder);

// The window owner's overlay painter.
void paintOnScreenText(SDL_Surface& surface, const SDL_Rect& area, int zoom);

// Brings the text up to date with `facts` (and with the messages that came or expired, the help's
// time, the sign's time); the areas (surface pixels at `zoom`) whose picture must be drawn again.
std::vector<SDL_Rect> refreshOnScreenText(const OnScreenFacts& facts, int zoom);
