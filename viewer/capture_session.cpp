/*
 * Owns a run's capture objects and connects them to the frame fan-out, which is handed pointers or
 * references to them. startCapture creates them, the key functions use two of them, and
 * finishCapture disconnects and finishes them. They are not destroyed there, so failures and the
 * PNG count can still be asked for afterwards.
 */
#include "viewer/capture_session.h"

#include <cstdio>
#include <memory>

#include "capture/frame_fan_out.h"
#include "capture/gif_recorder.h"
#include "capture/png_series.h"
#include "capture/screenshot_taker.h"

namespace {

std::unique_ptr<GifRecorder> recorderForEveryConnection;
std::unique_ptr<PngSeries> pngOfEveryFrame;
std::unique_ptr<ScreenshotTaker> screenshotTaker;
std::unique_ptr<GifRecorder> keyRecorder;

}  // namespace

// Must run before takeScreenshot or toggleRecording, which dereference their objects unchecked.
// The screenshot taker and key recorder always exist; the other two only when their option is set.
void startCapture(const ViewerOptions& options) {
  screenshotTaker = std::make_unique<ScreenshotTaker>(options.captureDir);
  keyRecorder = std::make_unique<GifRecorder>("", false, options.captureDir);
  if (!options.recordPath.empty()) {
    recorderForEveryConnection = std::make_unique<GifRecorder>(options.recordPath, options.force, "");
    setSinkForEveryConnection(recorderForEveryConnection.get());
  }
  if (!options.pngDir.empty()) {
    // The run starts now: its stamp names every file of it.
    pngOfEveryFrame = std::make_unique<PngSeries>(options.pngDir, std::chrono::system_clock::now(), options.verbose);
    attachSink(*pngOfEveryFrame);
  }
}

void takeScreenshot() { captureCurrentPicture(*screenshotTaker); }

// Whether the recorder is attached is the only on/off state, so no separate flag can disagree with
// it.
void toggleRecording() {
  if (isAttached(*keyRecorder))
    detachSink(*keyRecorder);
  else if (!attachSinkForConnection(*keyRecorder))
    std::fprintf(stderr, "Not recording: no port is connected\n");
}

bool captureFailed() {
  for (const auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder && recorder->failed()) return true;
  return (pngOfEveryFrame && pngOfEveryFrame->failed()) || (screenshotTaker && screenshotTaker->failed());
}

std::uint64_t framePngsWritten() { return pngOfEveryFrame ? pngOfEveryFrame->written() : 0; }

std::string framePngStem() { return pngOfEveryFrame ? pngOfEveryFrame->stem() : ""; }

// Every sink is disconnected before the first finish() call. Null checks let this run without
// startCapture.
void finishCapture() {
  setSinkForEveryConnection(nullptr);
  if (pngOfEveryFrame) detachSink(*pngOfEveryFrame);
  if (keyRecorder) detachSink(*keyRecorder);
  for (auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder) recorder->finish();
  if (pngOfEveryFrame) pngOfEveryFrame->finish();
  if (screenshotTaker) screenshotTaker->finish();
}
