// The recorder: a frame sink that turns each recording (from open to close) into one animation
// file (capture/animation_file.h, its format picked by the name's extension), written on a thread
// of its own. It owns every rule of what is stored when; the format only writes.
//
// Time is cut into ticks of 2/100 s from the recording's start, the shortest delay players keep,
// by the capture's time (capture/capture_time.h): a played file's recording goes by the file's.
// The first image is the whole picture the sink was opened with; after it, at the end of each tick
// whose frames changed the picture, the picture as it then stands is stored, as an image of only
// the rectangle that changed since the last one stored. Frames within one tick are merged, and a
// frame that changes nothing adds nothing: its time goes to the image before. So an image shows
// from its tick's end exactly what the window showed then, every delay is a whole number of ticks
// and the delays add up to the recording's time. The end stores the last picture last, after every
// picture that stood at a tick's end: when the end's own part-tick changed the picture, its image
// follows the one before by a tick, so the file may run up to two ticks longer than the recording.
// No image is ever empty: a picture the file already shows adds none. An image is written one tick
// late, and a kill loses at most the last two ticks.
//
// The file is made with no name and appears under its name only once its first image is whole,
// so a kill or a full disk before that leaves no file at all. When the writer falls behind and the
// queue is full, frames are dropped and counted, the first drop of a recording is said on standard
// error, and the next frame that fits is queued whole so that the file still shows exactly what
// the window showed. The recorder keeps the picture the last dropped frame left; if the recording
// ends before another frame fits, the end (whose slot is always free) carries it, so the file
// still ends on the window's last picture. One line on standard output when a recording's file
// appears and one when it ends, with its count of images.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/animation_file.h"
#include "capture/capture_file.h"
#include "capture/capture_queue.h"
#include "capture/frame_sink.h"

class Recorder : public FrameSink {
 public:
  // With a `path`, the first recording is written there (replacing what is there only with
  // `replace`) and later ones to the first free name of path-2, path-3 ...; without one, each
  // recording is named after the local time it started at, in `folder`.
  Recorder(std::string path, bool replace, std::string folder);
  ~Recorder() override;

  void open(const CodePicture& picture, CaptureClock::time_point when) override;
  void push(const CapturedFrame& frame) override;
  void close(CaptureClock::time_point when) override;

  // Whether a full queue holds the frames' producer instead of dropping frames.
  void setProducersWait(bool wait) { queue.setProducersWait(wait); }
  // Waits until everything queued is written; not while sink calls may come.
  void finish() { queue.finish(); }
  // Whether a recording could not be written whole (a write failed or frames were dropped).
  bool failed() const { return failure.load(std::memory_order_acquire); }

 private:
  struct Writing;
  static void writeItem(void* self, const CaptureItem& item);
  static CaptureClock::time_point idle(void* self, CaptureClock::time_point now);

  CaptureQueue queue;
  std::atomic<bool> failure{false};

  // Producer side, under the fan-out's lock.
  bool recording = false;
  bool wholePictureNext = false;  // a frame was dropped since the last one queued
  std::uint64_t dropped = 0;
  std::unique_ptr<CodePicture> lastDropped;  // the picture the last dropped frame left
  CaptureClock::time_point lastDroppedAt;

  // Writer side.
  std::unique_ptr<Writing> writing;
};

// Why a recording cannot be named `path` (an extension no format has), in one line; empty when
// it can.
std::string recordingNameProblem(const std::string& path);
