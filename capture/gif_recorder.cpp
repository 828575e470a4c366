/*
 * Sink calls arrive on one thread and leave as items in a queue; the queue's writer hands them
 * back through writeItem, which runs start, addFrame and stop in the order they were queued. The
 * two sides share no plain fields: pictures, times and the drop count travel inside the items, and
 * only the failure flag is an atomic that both set. On the writer side an engaged `file` means a
 * recording is under way, so once one is abandoned its remaining items fall through without
 * effect.
 */
#include "capture/gif_recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "capture/capture_file.h"
#include "capture/counted_words.h"
#include "capture/local_time.h"

namespace {

// About a second of full-screen frames at full line speed, 2.5 MB.
constexpr std::size_t queuedFrames = 32;
// A recording's end always finds a slot: frames leave one free for it.
constexpr std::size_t slotForTheEnd = 1;
constexpr std::int64_t millisecondsPerTick = 10;

// The extension with its dot, or nothing when the last component has none. A dot in a folder name
// does not count ("a.b/run" gives ""), nor does a leading one ("shots/.gif"). Without a slash,
// npos + 1 wraps to 0, so a bare ".gif" is caught by the same test.
std::string extensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return "";
  return path.substr(dot);
}

// Source rows lie `width` codes apart and canvas rows canvasWidth apart, hence a copy for each
// row. The rectangle must fit the canvas.
void copyRectangle(CodePicture& picture, const std::uint8_t* codes, int width, int height) {
  for (int y = 0; y < height; ++y) std::memcpy(picture.codes + y * canvasWidth, codes + y * width, width);
}

}  // namespace

GifRecorder::GifRecorder(std::string path, bool replace, std::string folder)
    : queue(queuedFrames, writeItem, this),
      fixedPath(std::move(path)),
      replaceFixed(replace),
      folder(std::move(folder)) {}

// When no slot is free, `recording` stays false, so the pushes and the close that follow are
// ignored.
void GifRecorder::open(const CodePicture& picture, CaptureClock::time_point when) {
  CaptureItem* item = queue.reserve(slotForTheEnd);
  if (!item) {
    std::fprintf(stderr, "Not recording: the last recording is still being written\n");
    return;
  }
  fillWithWholePicture(*item, CaptureItem::Kind::Start, picture, when);
  queue.commit();
  recording = true;
  wholePictureNext = false;
  dropped = 0;
}

void GifRecorder::push(const CapturedFrame& frame) {
  if (!recording) return;
  CaptureItem* item = queue.reserve(slotForTheEnd);
  if (!item) {
    if (dropped++ == 0)
      std::fprintf(stderr, "Recording: %s does not keep up, frames are dropped (counted when it ends)\n",
                   queue.whatFallsBehind().c_str());
    // The writer never sees this frame, so the next rectangle alone could leave stale pixels
    // around it. The whole picture makes up for every frame lost in between.
    wholePictureNext = true;
    return;
  }
  item->kind = CaptureItem::Kind::Frame;
  item->arrival = frame.arrival;
  if (wholePictureNext) {
    item->width = canvasWidth;
    item->height = canvasHeight;
    // The picture already has this frame drawn in, so nothing of the frame itself is lost.
    std::memcpy(item->codes, frame.picture.codes, sizeof frame.picture.codes);
    wholePictureNext = false;
  } else {
    item->width = frame.width;
    item->height = frame.height;
    std::memcpy(item->codes, frame.codes, std::size_t{frame.width} * frame.height);
  }
  queue.commit();
}

void GifRecorder::close(CaptureClock::time_point when) {
  if (!recording) return;
  CaptureItem* item = queue.reserve();
  // Never null: frames always leave this slot free.
  item->kind = CaptureItem::Kind::Stop;
  item->arrival = when;
  // The count rides with the item because `dropped` belongs to the producer and the next open
  // resets it.
  item->dropped = dropped;
  queue.commit();
  recording = false;
  if (dropped != 0) failure.store(true, std::memory_order_release);
}

void GifRecorder::writeItem(void* self, const CaptureItem& item) {
  auto* recorder = static_cast<GifRecorder*>(self);
  switch (item.kind) {
    case CaptureItem::Kind::Start:
      recorder->start(item);
      break;
    case CaptureItem::Kind::Frame:
      recorder->addFrame(item);
      break;
    case CaptureItem::Kind::Stop:
      recorder->stop(item);
      break;
  }
}

bool GifRecorder::createFile(const CaptureItem& item) {
  std::string error;
  int fd = -1;
  if (!fixedPath.empty() && !fixedPathUsed) {
    // Marked before the attempt, so a failed creation also sends later recordings to the numbered
    // names.
    fixedPathUsed = true;
    filePath = fixedPath;
    fd = ::createFile(fixedPath, replaceFixed, error);
  } else if (!fixedPath.empty()) {
    // The first name is taken by now (unless removed since), so this finds path-2, path-3 ...
    const std::string extension = extensionOf(fixedPath);
    // "shots/run.gif" is split into "shots/run" and ".gif", so that the number goes before the
    // extension.
    fd = createFirstFreeFile(fixedPath.substr(0, fixedPath.size() - extension.size()), extension, filePath, error);
  } else {
    fd = createFirstFreeFile(pathIn(folder, captureStem(item.wallTime)), ".gif", filePath, error);
  }
  if (fd < 0) {
    std::fprintf(stderr, "Not recording: %s\n", error.c_str());
    failure.store(true, std::memory_order_release);
    return false;
  }
  file.emplace();
  if (!file->begin(fd, error)) {
    abandon(error);
    return false;
  }
  return true;
}

// Needs an engaged `file`. Resetting it makes the later frames and the stop of this recording
// return early, until the next start creates a new file.
void GifRecorder::abandon(const std::string& reason) {
  const std::uint64_t kept = file->images();
  std::fprintf(stderr, "Recording to %s stopped: %s; the %s before %s kept\n", filePath.c_str(), reason.c_str(),
               counted(kept, "frame").c_str(), kept == 1 ? "is" : "are");
  std::string ignored;
  file->end(ignored);
  file.reset();
  failure.store(true, std::memory_order_release);
}

// Frames at 0, 16 and 33 ms round to ticks 0, 2 and 3, giving delays of 2 and 1. An arrival before
// the start counts as tick 0, and one earlier than the last gives 0 without moving lastTick back.
// A gap beyond 65535 ticks is cut to that, yet lastTick still moves on in full, so later delays
// stay right.
std::uint16_t GifRecorder::delaySinceLast(CaptureClock::time_point arrival) {
  // Whole ticks from the start of the recording, so that rounding never adds up over many frames.
  const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds>(arrival - startedAt).count();
  const std::int64_t tick = (std::max<std::int64_t>(sinceStart, 0) + millisecondsPerTick / 2) / millisecondsPerTick;
  const std::int64_t delay = std::clamp<std::int64_t>(tick - lastTick, 0, std::numeric_limits<std::uint16_t>::max());
  lastTick = std::max(lastTick, tick);
  return static_cast<std::uint16_t>(delay);
}

void GifRecorder::start(const CaptureItem& item) {
  if (file) file.reset();
  composed = {};
  if (!createFile(item)) return;
  startedAt = item.arrival;
  lastTick = 0;
  std::memcpy(composed.codes, item.codes, sizeof composed.codes);
  std::string error;
  if (!file->addImage(item.codes, canvasWidth, canvasHeight, error)) return abandon(error);
  std::printf("Recording to %s\n", filePath.c_str());
  std::fflush(stdout);
}

void GifRecorder::addFrame(const CaptureItem& item) {
  if (!file) return;
  std::string error;
  // The delay goes to the latest image in the file, so it must be set before this frame's image is
  // added.
  if (!file->setLastDelay(delaySinceLast(item.arrival), error)) return abandon(error);
  copyRectangle(composed, item.codes, item.width, item.height);
  // A frame with no pixels still refreshed the window: one unchanged pixel keeps it in the file.
  const bool empty = item.width == 0 || item.height == 0;
  // For an empty frame the 1 x 1 image takes the top-left code of `composed`, which the file
  // already shows there.
  if (!file->addImage(empty ? composed.codes : item.codes, empty ? 1 : item.width, empty ? 1 : item.height, error))
    return abandon(error);
}

void GifRecorder::stop(const CaptureItem& item) {
  if (!file) return;
  const std::uint64_t lost = item.dropped;
  std::string error;
  // The last image shows until the recording was closed.
  if (!file->setLastDelay(delaySinceLast(item.arrival), error)) return abandon(error);
  // Read before the file is ended and reset, for the line printed below.
  const std::uint64_t images = file->images();
  if (!file->end(error)) return abandon(error);
  file.reset();
  if (lost == 0)
    std::printf("Recorded %s to %s\n", counted(images, "frame").c_str(), filePath.c_str());
  else
    std::printf("Recorded %s to %s (%llu dropped: %s did not keep up)\n", counted(images, "frame").c_str(),
                filePath.c_str(), static_cast<unsigned long long>(lost), queue.whatFallsBehind().c_str());
  std::fflush(stdout);
}
