// The screenshot taker: a frame sink that writes the window's picture each time it is opened (the
// s key) as a PNG (an indexed PNG with the device's palette: exact colours), 320 x 240, named
// after the local time in its folder and never over another file, from a thread of its own. The
// file is written under a temporary name and published whole. Each path is printed on standard
// output, each failure in one line on standard error, and the viewer goes on either way.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "capture/capture_queue.h"
#include "capture/frame_sink.h"

class ScreenshotTaker : public FrameSink {
 public:
  explicit ScreenshotTaker(std::string folder);

  void open(const CodePicture& picture, CaptureClock::time_point when) override;
  void push(const CapturedFrame&) override {}
  void close(CaptureClock::time_point) override {}

  // Whether a full queue holds the taker's caller instead of dropping the picture.
  void setProducersWait(bool wait) { queue.setProducersWait(wait); }
  // Once no sink call can come any more: waits until everything queued is written.
  void finish();
  // Until a picture can be queued without being dropped.
  // Whether a picture could not be written or had to be dropped.
  bool failed() const { return failure.load(std::memory_order_acquire); }

 private:
  static void writeItem(void* self, const CaptureItem& item);

  const std::string folder;
  CaptureQueue queue;
  std::atomic<bool> failure{false};
  std::uint64_t dropped = 0;  // producer side
};
