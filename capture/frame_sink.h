// Consumers of finished frames. The fan-out (capture/frame_fan_out.h) gives every frame the decoder
// finishes to each open sink, on the decoding thread: the window's hand-off, the recorder and the
// screenshot taker are sinks, and a new consumer is one more class. A sink is opened with the
// picture the window holds at that moment, pushed every frame after that, and closed. All three
// are called with the fan-out's lock held, so they must not wait for anything slow (a disk): a
// sink that writes files queues the work for a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>

#include "stream/code_picture.h"

using CaptureClock = std::chrono::steady_clock;

struct CapturedFrame {
  const std::uint8_t* codes;  // the frame's own width x height codes, row-major
  std::uint16_t width;
  std::uint16_t height;
  CaptureClock::time_point arrival;  // when its end byte was decoded, or a played file recorded it
  const CodePicture& picture;        // the window's picture once the frame is drawn
  PictureRect changed;               // where this frame made the picture differ; maybe nothing
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void open(const CodePicture& picture, CaptureClock::time_point when) = 0;
  virtual void push(const CapturedFrame& frame) = 0;
  virtual void close(CaptureClock::time_point when) = 0;
};
