#include "capture/screenshot_taker.h"

#include <cstdio>

#include "capture/capture_file.h"
#include "capture/local_time.h"
#include "capture/png_picture.h"
#include "capture/user_message.h"

namespace {

constexpr std::size_t queuedPictures = 16;

}  // namespace

ScreenshotTaker::ScreenshotTaker(std::string folder, Shots shots)
    : folder(std::move(folder)), shots(shots), queue(queuedPictures, writeItem, this) {}

void ScreenshotTaker::open(const CodePicture& picture, CaptureClock::time_point when) {
  if (shots == Shots::OfOpening) queuePicture(picture, when);
}

void ScreenshotTaker::push(const CapturedFrame& frame) {
  if (shots == Shots::OfEveryFrame) queuePicture(frame.picture, frame.arrival);
}

void ScreenshotTaker::queuePicture(const CodePicture& picture, CaptureClock::time_point when) {
  CaptureItem* item = queue.reserve();
  if (!item) {
    if (dropped++ == 0) tellUser(stderr, "%s not saved: the disk does not keep up\n", what());
    failure.store(true, std::memory_order_release);
    return;
  }
  fillWithWholePicture(*item, CaptureItem::Kind::Frame, picture, when);
  queue.commit();
}

void ScreenshotTaker::finish() {
  queue.finish();
  if (dropped > 1)
    tellUser(stderr, "%ss not saved because the disk did not keep up: %llu\n", what(),
             static_cast<unsigned long long>(dropped));
}

void ScreenshotTaker::writeItem(void* self, const CaptureItem& item) {
  auto* taker = static_cast<ScreenshotTaker*>(self);
  std::string error;
  std::string chosen;
  const std::vector<std::uint8_t> png = encodePng(item.codes, item.width, item.height, error);
  PendingFile file;
  if (!png.empty() && file.create(taker->folder, error) && file.write(png.data(), png.size(), error) &&
      file.publishUnderFreeName(pathIn(taker->folder, captureStem(item.wallTime)), ".png", chosen, error) &&
      file.close(error)) {
    tellUser(stdout, "%s\n", chosen.c_str());
    std::fflush(stdout);
    return;
  }
  tellUser(stderr, "%s not saved: %s\n", taker->what(), error.c_str());
  taker->failure.store(true, std::memory_order_release);
}
