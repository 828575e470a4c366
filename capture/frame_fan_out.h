// The one road from the decoder to every consumer of its frames. fanOutFrame is the stream's
// frame-end handler: after each frame it updates the window's picture in colour codes and pushes the
// frame to every open sink, stamped with the capture's time (capture/capture_time.h), under one
// lock that the main thread also takes to open and close sinks, so that a sink opened from a key
// starts at exactly the picture the next frame builds on.
// Three kinds of sinks: lasting ones (open until detached), ones for the current connection
// (closed when the link closes) and one for every connection (opened at each connection's first
// frame, with that frame already in its picture).
#pragma once

#include <cstdint>

#include "capture/frame_sink.h"
#include "stream/screen_stream.h"

// Decoding thread: the frame-end handler.
void fanOutFrame(const FrameStore& frame);

// The link's opened and closed handlers, on its worker. Closing ends every sink of the connection.
void noteConnectionOpened();
void noteConnectionClosed();

// Any thread.
void attachSink(FrameSink& sink);
void detachSink(FrameSink& sink);
// False, with nothing opened, when no connection is open.
bool attachSinkForConnection(FrameSink& sink);
// Whether `sink` is open as a sink of the current connection.
bool isAttached(FrameSink& sink);
void setSinkForEveryConnection(FrameSink* sink);
// Opens and closes `sink` at once: a sink that only wants the current picture.
void captureCurrentPicture(FrameSink& sink);

// After `limit` frames (0: none) no more frames are pushed to any sink.
void setFrameLimit(std::uint64_t limit);
// Frames pushed so far, and connections closed so far.
std::uint64_t framesFannedOut();
std::uint64_t connectionsClosed();

// Called, from the thread that fans out, after each frame and each closed connection, so that
// whoever waits on the counts above (the headless capture's main thread) wakes. Set once at
// start-up; the window leaves it unset, as its hand-off already wakes its main thread once a
// picture.
void setFanOutWaiterWakeUp(void (*wake)());
