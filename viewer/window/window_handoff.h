// How frames and captions made on a worker thread reach the main thread, the only one that may
// call SDL. The worker publishes whole window states (the picture in colour codes and the caption
// together) into one of three buffers and never waits; the main thread takes the newest. States
// it had no time to show are skipped, so what it shows is always a state the worker produced, in
// the worker's order. Each state also says where its picture differs from the state the main
// thread took before it, so that only that rectangle is drawn. One worker at a time may publish.
#pragma once

#include <cstdint>

#include "stream/code_picture.h"
#include "viewer/window/captions.h"

struct WindowState {
  CodePicture picture;
  // Covers every code that differs from the picture of the state taken before this one (the
  // start-up picture, all code 0, before the first); it may cover more.
  PictureRect changed;
  std::uint64_t frameSerial = 0;  // frames finished so far; 0 before the first
  WindowCaption caption = WindowCaption::SelectPort;
  std::uint64_t captionSerial = 0;  // captions published so far; 0 for the start-up caption
};

// Worker side. Each publishes a state and asks the main thread to wake, once per state.
// handOffFrame takes the picture after a frame and where that frame changed it; the picture must
// stay in place, changed by this worker alone, as captions are published with its latest codes.
void handOffFrame(const CodePicture& picture, const PictureRect& changed);
void handOffCaption(WindowCaption caption);

// Main thread: the newest state not taken yet, or null. It stays valid until the next call.
const WindowState* takeHandedOffState();
