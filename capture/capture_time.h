// The time captures go by: every frame's arrival and every sink's opening and closing is stamped
// with captureNow(), and a writer that closes ticks by the clock asks it too. From a live line it
// is the steady clock, so a frame's time is when its end byte was decoded. A played file lends it
// its own: while a record is handed to the decoder the time stands at that record's time (the
// playing's start plus the record's offset), and while the player waits for the next one it runs
// with the steady clock, but never past the next record's time. So the frames of a file carry the
// file's times however fast it plays, and no writer ends a tick that a frame still to come falls
// in. Any thread reads it; only the thread that plays sets it.
#pragma once

#include "capture/frame_sink.h"

CaptureClock::time_point captureNow();

// A played file's clock: standing at `at`, or running from `from` up to `until`.
void holdCaptureTimeAt(CaptureClock::time_point at);
void runCaptureTimeBetween(CaptureClock::time_point from, CaptureClock::time_point until);
// Back to the steady clock, for a live line.
void followTheSteadyClock();
