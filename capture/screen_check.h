// The screen check (--expect): a frame sink that holds the viewer's picture against a list of
// reference pictures, met in order. Each reference has `within` to be met, counted from the
// frame that met the one before it (the first from the first frame, or from the check's opening
// while no frame has come). A frame that meets a reference is at once held against the next
// one too. Times are the frames' arrivals, so a played file's check follows the file's own
// clock; the main thread also times it out by the same clock when no frame comes (timeOutAt). The check is decided by
// the last reference met or by the first one not met, and takes no frame after that.
//
// The sink keeps a copy of the picture as it stood before each frame, so that a reference whose
// time ran out before a frame arrived is judged on the picture it had at its deadline.
// Results are read by the main thread (takeResults), which says and writes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/frame_sink.h"
#include "capture/reference_picture.h"

struct ScreenCheckResult {
  std::size_t reference = 0;  // its place in the list
  bool met = false;
  double seconds = 0;                          // from its start to the frame that met it, or to its end
  std::uint64_t frame = 0;                     // the frame that met it, counted from 1; 0 for one not met
  bool framesEnded = false;                    // not met because no frame would come any more
  bool anyFrame = false;                       // whether a frame had come at all
  PictureDifference difference;                // for one not met: at its end
  std::shared_ptr<const CodePicture> picture;  // for one not met: the picture at its end
};

class ScreenCheck : public FrameSink {
 public:
  ScreenCheck(std::vector<ReferencePicture> references, CaptureClock::duration within);

  void open(const CodePicture& picture, CaptureClock::time_point when) override;
  void push(const CapturedFrame& frame) override;
  void close(CaptureClock::time_point) override {}

  // Any thread: the reference waited for fails once `now` is past its time.
  void timeOutAt(CaptureClock::time_point now);
  // Any thread: no frame will come any more (a played file has ended); the reference waited
  // for fails.
  void endOfFrames();

  // The results decided since the last call, in order.
  std::vector<ScreenCheckResult> takeResults();
  // Every reference met, or one not.
  bool decided() const;

  struct Waiting {
    std::size_t reference;
    bool anyFrame;
    PictureDifference difference;  // on the picture as it stands
  };
  // The reference being waited for; nothing once decided.
  std::optional<Waiting> waiting() const;

  const std::vector<ReferencePicture>& referencePictures() const { return references; }

 private:
  void holdAgainstPicture(const CodePicture& picture, CaptureClock::time_point arrival);
  void fail(CaptureClock::time_point end, bool framesEnded);

  const std::vector<ReferencePicture> references;
  const CaptureClock::duration within;

  mutable std::mutex lock;
  std::size_t next = 0;  // the reference waited for
  bool failed = false;
  CaptureClock::time_point start{};  // of the reference waited for
  CaptureClock::time_point lastArrival{};
  bool anyFrame = false;
  std::uint64_t frames = 0;
  CodePicture last{};  // the picture as the frames so far left it
  PictureDifference lastDifference;
  std::vector<ScreenCheckResult> results;
};
