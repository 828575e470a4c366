// The capture a run asks for: the recorder of --record (one recording per connection, from its
// first frame), the PNG of every frame for --png-dir, and the keys' screenshot and recording, in
// --capture-dir (or the Pictures folder's own, made before the first capture that needs it). Main thread; startCapture
// before any link is opened, finishCapture once the last link has ended.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/options/command_line.h"

// Why the capture the options ask for cannot be written, in one line (without the program's name
// and newline), found before any window or port is opened: two of --record, --save-raw and
// --png-dir that lead to one file or folder, a --record name of no format, or one
// that is a folder, a FIFO, a device or a socket, or taken without --force, and a capture folder
// that is missing or takes no files. --capture-dir and --png-dir are made when missing. Empty when
// all is well.
std::string captureStartProblem(const ViewerOptions& options);

// `makeFolderFirst`: options.captureDir may not exist yet, and is made when a key first needs it.
void startCapture(const ViewerOptions& options, bool makeFolderFirst = false);

// The s key: the window's picture as a PNG.
void takeScreenshot();
// The r key: starts a recording of the current connection, or ends the one running.
void toggleRecording();

// Whether the frames come from a played file. Then, as in a run without a window, there is no live
// line to keep up with: a writer that falls behind holds the frames' producer instead of losing
// frames. Main thread, while no file plays.
void setCaptureFromPlayedFile(bool played);

// Whether a recording (of r or --record) takes the frames now.
bool recordingRunning();

// Whether any capture file could not be written whole.
bool captureFailed();

// --png-dir: the files published so far, and what their names start with ("DIR/morqa-...-",
// empty until the first).
std::uint64_t framePngsWritten();
std::string framePngStem();

// Ends what is still open and waits for every file to be written.
void finishCapture();
