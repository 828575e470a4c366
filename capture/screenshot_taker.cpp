/*
 * Turns each opening of the sink into one queued picture, which `writeItem` encodes and saves. The
 * caller's side only fills a queue item; `failure` is atomic because both sides set it, while
 * `dropped` belongs to the caller's side alone.
 */
#include "capture/screenshot_taker.h"

#include <cstdio>

#include "capture/capture_file.h"
#include "capture/local_time.h"
#include "capture/png_picture.h"
#include "text/counted_words.h"
#include "text/user_message.h"

namespace {

constexpr std::size_t queuedPictures = 16;

}  // namespace

ScreenshotTaker::ScreenshotTaker(std::string folder)
    : folder(std::move(folder)), queue(queuedPictures, writeItem, this) {}

void ScreenshotTaker::open(const CodePicture& picture, CaptureClock::time_point when) {
  CaptureItem* item = queue.reserve();
  if (!item) {
    // Only the first drop is reported at once. After three drops, `finish` adds one line with the
    // total of 3; after a single one it adds nothing.
    if (dropped++ == 0)
      tellUser(stderr, "Screenshot not saved: %s does not keep up\n", queue.whatFallsBehind().c_str());
    failure.store(true, std::memory_order_release);
    return;
  }
  fillWithWholePicture(*item, CaptureItem::Kind::Frame, picture, when);
  queue.commit();
}

void ScreenshotTaker::finish() {
  queue.finish();
  if (dropped > 1)
    tellUser(stderr, "Not saved because %s did not keep up: %s\n", queue.whatFallsBehind().c_str(),
             counted(dropped, "screenshot").c_str());
}

void ScreenshotTaker::writeItem(void* self, const CaptureItem& item) {
  auto* taker = static_cast<ScreenshotTaker*>(self);
  std::string error;
  std::string chosen;
  const std::vector<std::uint8_t> png = encodePng(item.codes, item.width, item.height, error);
  PendingFile file;
  // The chain stops at the first step that fails, and the file gets its final name only after all
  // its bytes are written.
  if (!png.empty() && file.create(taker->folder, error) && file.write(png.data(), png.size(), error) &&
      file.publishUnderFreeName(pathIn(taker->folder, captureStem(item.wallTime)), ".png", chosen, error) &&
      file.close(error)) {
    tellUser(stdout, "%s\n", chosen.c_str());
    // Output to a pipe is buffered, so without the flush a reader would see the path late.
    std::fflush(stdout);
    return;
  }
  tellUser(stderr, "Screenshot not saved: %s\n", error.c_str());
  taker->failure.store(true, std::memory_order_release);
}
