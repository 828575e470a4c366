/*
 * Passes each pushed frame on to the window hand-off, which needs nothing at open or close.
 */
#include "viewer/window/window_handoff_sink.h"

#include "viewer/window/window_handoff.h"

namespace {

class WindowHandOffSink : public FrameSink {
 public:
  void open(const CodePicture&, CaptureClock::time_point) override {}
  // The hand-off keeps the picture's address after this returns.
  void push(const CapturedFrame& frame) override { handOffFrame(frame.picture, frame.changed); }
  void close(CaptureClock::time_point) override {}
};

}  // namespace

FrameSink& windowHandOffSink() {
  static WindowHandOffSink sink;
  return sink;
}
