// The capture a run asks for: the recorder of --record (one recording per connection, from its
// first frame), the PNG of every frame for --png-dir, and the keys' screenshot and recording, in
// --capture-dir. Main thread; startCapture before any link is opened, finishCapture once the last
// link has ended.
#pragma once

#include "viewer/command_line.h"

void startCapture(const ViewerOptions& options);

// The s key: the window's picture as a PNG.
void takeScreenshot();
// The r key: starts a recording of the current connection, or ends the one running.
void toggleRecording();

// Until the PNG of every frame can take one more without dropping it: a file played as fast as
// it can must not outrun the disk. At once without --png-dir.
void waitForCaptureRoom();

// Whether any capture file could not be written whole.
bool captureFailed();

// Ends what is still open and waits for every file to be written.
void finishCapture();
