// The viewer's entry points. A program runs startViewer, then runEventLoop on the same thread;
// anything that decodes the screen stream (a serial link's worker) runs on other threads.
#pragma once

// Brings up SDL video, the 320 x 240 window with its first caption, the frame store and the
// hand-off to this thread. On failure prints one line on standard error and ends the process with
// status 1.
void startViewer();

// Shows handed-off frames and captions and acts on the keys and the close request until Escape or
// the close request; returns the exit status.
int runEventLoop();
