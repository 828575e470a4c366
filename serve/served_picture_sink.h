// The web server's sink: it hands the window's picture to the live feed after every frame, from
// the moment it is attached until the program ends, whatever the connection.
#pragma once

#include "capture/frame_sink.h"
#include "serve/live_feed.h"

class ServedPictureSink final : public FrameSink {
 public:
  explicit ServedPictureSink(LiveFeed& feed) : feed_(feed) {}

  void open(const CodePicture& picture, CaptureClock::time_point) override { feed_.show(picture); }
  void push(const CapturedFrame& frame) override { feed_.show(frame.picture, frame.arrival); }
  void close(CaptureClock::time_point) override {}

 private:
  LiveFeed& feed_;
};
