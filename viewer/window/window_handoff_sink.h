// The window's hand-off (viewer/window/window_handoff.h) as a frame sink: each frame's picture goes to the
// main thread, which shows the newest.
#pragma once

#include "capture/frame_sink.h"

FrameSink& windowHandOffSink();
