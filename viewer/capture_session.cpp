#include "viewer/capture_session.h"

#include <cstdio>
#include <memory>

#include "capture/frame_fan_out.h"
#include "capture/gif_recorder.h"
#include "capture/screenshot_taker.h"

namespace {

std::unique_ptr<GifRecorder> recorderForEveryConnection;
std::unique_ptr<ScreenshotTaker> pngOfEveryFrame;
std::unique_ptr<ScreenshotTaker> screenshotTaker;
std::unique_ptr<GifRecorder> keyRecorder;

}  // namespace

void startCapture(const ViewerOptions& options) {
  screenshotTaker = std::make_unique<ScreenshotTaker>(options.captureDir, ScreenshotTaker::Shots::OfOpening);
  keyRecorder = std::make_unique<GifRecorder>("", false, options.captureDir);
  if (!options.recordPath.empty()) {
    recorderForEveryConnection = std::make_unique<GifRecorder>(options.recordPath, options.force, "");
    setSinkForEveryConnection(recorderForEveryConnection.get());
  }
  if (!options.pngDir.empty()) {
    pngOfEveryFrame = std::make_unique<ScreenshotTaker>(options.pngDir, ScreenshotTaker::Shots::OfEveryFrame);
    attachSink(*pngOfEveryFrame);
  }
}

void takeScreenshot() { captureCurrentPicture(*screenshotTaker); }

void toggleRecording() {
  if (isAttached(*keyRecorder))
    detachSink(*keyRecorder);
  else if (!attachSinkForConnection(*keyRecorder))
    std::fprintf(stderr, "Not recording: no port is connected\n");
}

void waitForCaptureRoom() {
  if (pngOfEveryFrame) pngOfEveryFrame->waitForRoom();
}

bool captureFailed() {
  for (const auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder && recorder->failed()) return true;
  for (const auto* taker : {pngOfEveryFrame.get(), screenshotTaker.get()})
    if (taker && taker->failed()) return true;
  return false;
}

void finishCapture() {
  setSinkForEveryConnection(nullptr);
  if (pngOfEveryFrame) detachSink(*pngOfEveryFrame);
  if (keyRecorder) detachSink(*keyRecorder);
  for (auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder) recorder->finish();
  for (auto* taker : {pngOfEveryFrame.get(), screenshotTaker.get()})
    if (taker) taker->finish();
}
