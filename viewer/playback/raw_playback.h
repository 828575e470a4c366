// --play: a raw line file (capture/raw_format.h) shown in place of a port. A thread of its own
// plays the link's part: it hands each record's bytes to the decoder at the record's offset from
// the start (or at once, fast), and opens and closes connections where the file did, so the
// decoder, the window, the keys and the captures see what they saw live. Main thread for all but
// the feeding.
#pragma once

#include <cstdint>
#include <string>

// Before any window: reads the whole file once. False, with one line on standard error saying
// what is wrong and at which byte, when it is no good raw line file; a record cut short at its
// very end is no fault.
bool checkPlaybackFile(const std::string& path);

// What a played file's connections mean beyond the decoder and the captures, as the program wires
// them: each on the playing thread, null for nothing (a run without a window).
struct PlaybackListeners {
  void (*connected)();
  void (*ended)();
};

// The name a played file stands under where a port's would: the path without its folders.
std::string playedFileName(const std::string& path);

// Starts playing (after checkPlaybackFile).
void startPlayback(const std::string& path, bool fast, const PlaybackListeners& listeners = {});

// Ends the playing thread and prints the end line; nothing when none plays.
void stopPlayback();

// The space key and the . key; nothing when no file plays. A step, while paused, goes on to the
// end of the next frame.
void togglePlaybackPause();
void stepPlaybackFrame();

// Main thread. Whether a file is being played (from startPlayback to stopPlayback), and whether it
// is paused.
bool playbackRunning();
bool playbackPaused();

// Whether the file has played to its end (the thread may still be finishing).
bool playbackFinished();
