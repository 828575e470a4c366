#include "viewer/capture_session.h"

#include <cstdio>
#include <memory>

#include "capture/capture_file.h"
#include "capture/frame_fan_out.h"
#include "capture/gif_recorder.h"
#include "capture/screenshot_taker.h"

namespace {

std::unique_ptr<GifRecorder> recorderForEveryConnection;
std::unique_ptr<ScreenshotTaker> pngOfEveryFrame;
std::unique_ptr<ScreenshotTaker> screenshotTaker;
std::unique_ptr<GifRecorder> keyRecorder;
std::string folderToMake;

// The keys' folder, before the first capture that needs it. One that cannot be made is said,
// the capture's own error follows, and the next key tries again.
void makeKeysFolder() {
  if (folderToMake.empty()) return;
  std::string error;
  if (makeFolder(folderToMake, error))
    folderToMake.clear();
  else
    std::fprintf(stderr, "Cannot make the folder %s: %s\n", folderToMake.c_str(), error.c_str());
}

}  // namespace

void startCapture(const ViewerOptions& options, bool makeFolderFirst) {
  if (makeFolderFirst) folderToMake = options.captureDir;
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

void takeScreenshot() {
  makeKeysFolder();
  captureCurrentPicture(*screenshotTaker);
}

void toggleRecording() {
  if (isAttached(*keyRecorder)) {
    detachSink(*keyRecorder);
    return;
  }
  makeKeysFolder();
  if (!attachSinkForConnection(*keyRecorder)) std::fprintf(stderr, "Not recording: no port is connected\n");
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
