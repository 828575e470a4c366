// The viewer's entry points. A program runs startViewer, then runEventLoop on the same thread;
// anything that decodes the screen stream (a serial link's worker) runs on other threads.
#pragma once

// Brings up SDL video, the window (320 x 240 times `zoom`, 1 to 6) with its first caption, the
// frame store and the hand-off to this thread. On failure prints one line on standard error and
// ends the process with status 1.
void startViewer(int zoom = 1);

// Shows handed-off frames and captions and acts on the keys and the close request until Escape or
// the close request; returns the exit status.
int runEventLoop();
