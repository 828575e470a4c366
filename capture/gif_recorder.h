// The recorder: a frame sink that turns each recording (from open to close) into one animated GIF
// (capture/gif_recording_file.h), written on a thread of its own. The first image is the whole
// picture the sink was opened with; each frame after it becomes an image of the frame's own
// rectangle, shown for as long as the next frame took to arrive (GIF counts hundredths of a
// second, so a quicker frame still gets its own image with no delay of its own). When the writer
// falls behind and the queue is full, frames are dropped and counted, the first drop of a
// recording is reported on standard error, and the next frame that fits is stored whole so that
// the file still shows exactly what the window showed. One line on standard output when a
// recording starts and one when it ends, with its frame count.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/capture_queue.h"
#include "capture/frame_sink.h"
#include "capture/gif_recording_file.h"

class GifRecorder : public FrameSink {
 public:
  // With a `path`, the first recording is written there (replacing a file only with `replace`)
  // and later ones to the first free name of path-2, path-3 ...; without one, each recording is
  // named after the local time it started at, in `folder`.
  GifRecorder(std::string path, bool replace, std::string folder);

  void open(const CodePicture& picture, CaptureClock::time_point when) override;
  void push(const CapturedFrame& frame) override;
  void close(CaptureClock::time_point when) override;

  // Waits until everything queued is written; not while sink calls may come.
  void finish() { queue.finish(); }
  // Whether a recording could not be written whole (a write failed or frames were dropped).
  bool failed() const { return failure.load(std::memory_order_acquire); }

 private:
  static void writeItem(void* self, const CaptureItem& item);
  void start(const CaptureItem& item);
  void addFrame(const CaptureItem& item);
  void stop(const CaptureItem& item);
  bool createFile(const CaptureItem& item);
  void abandon(const std::string& reason);
  std::uint16_t delaySinceLast(CaptureClock::time_point arrival);

  CaptureQueue queue;
  std::atomic<bool> failure{false};

  // Producer side, under the fan-out's lock.
  bool recording = false;
  bool wholePictureNext = false;
  std::uint64_t dropped = 0;

  // Writer side.
  const std::string fixedPath;
  const bool replaceFixed;
  const std::string folder;
  bool fixedPathUsed = false;
  std::optional<GifRecordingFile> file;
  std::string filePath;
  CaptureClock::time_point startedAt;
  std::int64_t lastTick = 0;
  CodePicture composed{};  // what the file shows so far
};
