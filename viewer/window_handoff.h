// How frames and captions made on a worker thread reach the main thread, the only one that may
// call SDL. The worker publishes whole window states (picture and caption together) into one of
// three buffers and never waits; the main thread takes the newest. States it had no time to show
// are skipped, so what it shows is always a state the worker produced, in the worker's order.
// One worker at a time may publish.
#pragma once

#include <cstdint>

#include "stream/frame_canvas.h"
#include "viewer/captions.h"

struct WindowState {
  FrameCanvas canvas;
  std::uint64_t frameSerial = 0;  // frames finished so far; 0 before the first
  WindowCaption caption = WindowCaption::SelectPort;
  std::uint64_t captionSerial = 0;  // captions published so far; 0 for the start-up caption
};

// Worker side. Each publishes a state and asks the main thread to wake.
void handOffFrame(const FrameCanvas& canvas);
void handOffCaption(WindowCaption caption);

// Main thread: the newest state not taken yet, or null. It stays valid until the next call.
const WindowState* takeHandedOffState();
