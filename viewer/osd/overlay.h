// The on-screen text over the picture: the start hint until the run's first frame, the progress
// of a connection's first frame on a slow line, the recent messages at the bottom, the recording
// sign, and the help panel. It lives on the window surface only, never in the picture the capture
// takes, and the picture under it is drawn back exactly when it goes. Main thread only.
//
// paintOnScreenText is the presenter's overlay painter: it draws the boxes now on screen over
// whatever part of the picture the presenter has just drawn. The event loop calls
// refreshOnScreenText after each wake, which brings the text up to date (messages that expire,
// progress, the sign's time) and has the presenter draw the picture again only where a box went
// or came.
#pragma once

#include <string>
#include <vector>

#include "SDL.h"

// On unless --no-osd; with it off nothing is ever drawn.
void setOnScreenTextShown(bool shown);
// The o key.
void toggleOnScreenText();

// The h and F1 keys, and any other key while the help shows.
void toggleHelp();
void hideHelp();
bool helpShowing();

// The ports the start hint and the help panel list, one line each (keyed_ports.h), as often as
// they change; and the help panel's capture folder (as --capture-dir gave it; empty for the
// current one).
void setStartHint(const std::vector<std::string>& ports);
void setCaptureFolder(const std::string& folder);

void paintOnScreenText(SDL_Surface* surface, const SDL_Rect& area);
void refreshOnScreenText();
