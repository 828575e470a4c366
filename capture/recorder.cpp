#include "capture/recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture/local_time.h"
#include "text/counted_words.h"
#include "text/user_message.h"

namespace {

// About a second of full-screen frames at full line speed, 2.5 MB.
constexpr std::size_t queuedFrames = 32;
// A recording's end always finds a slot: frames leave one free for it.
constexpr std::size_t slotForTheEnd = 1;
// Browsers play anything shorter as 10/100 s.
constexpr std::chrono::milliseconds tickLength{20};
// What the end of a recording is rounded to: the finest delay the formats count.
using EndUnit = std::chrono::duration<std::int64_t, std::centi>;

std::string withoutExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string extensionOf(const std::string& path) { return path.substr(withoutExtension(path).size()); }

bool samePicture(const CodePicture& a, const CodePicture& b) {
  return std::memcmp(a.codes, b.codes, sizeof a.codes) == 0;
}

// The smallest rectangle outside which `now` equals `before`; empty when they are the same.
PictureRect changedRectangle(const CodePicture& now, const CodePicture& before) {
  int top = 0, bottom = canvasHeight;
  const auto rowDiffers = [&](int y) {
    return std::memcmp(now.codes + y * canvasWidth, before.codes + y * canvasWidth, canvasWidth) != 0;
  };
  while (top < bottom && !rowDiffers(top)) ++top;
  if (top == bottom) return {};
  while (!rowDiffers(bottom - 1)) --bottom;
  int left = canvasWidth, right = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* a = now.codes + y * canvasWidth;
    const std::uint8_t* b = before.codes + y * canvasWidth;
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = canvasWidth;
    while (x > right && a[x - 1] == b[x - 1]) --x;
    right = std::max(right, x);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::string recordingNameProblem(const std::string& path) {
  if (animationFileFor(path)) return "";
  return path + ": not a name for a recording; recordings are written as " + animationExtensions() + " files";
}

// One recording as the writer thread keeps it. Ticks are counted from the recording's start; an
// image stands at a tick boundary: boundary b is the end of tick b - 1.
struct Recorder::Writing {
  const std::string fixedPath;
  const bool replaceFixed;
  const std::string folder;
  bool fixedPathUsed = false;

  std::unique_ptr<PendingFile> pending;
  std::unique_ptr<AnimationFile> file;
  std::string target;  // its name, or the first one tried before it has one
  std::uint64_t images = 0;

  CaptureClock::time_point startedAt;
  std::int64_t currentTick = 0;  // the tick the latest frames fall in
  bool changedInTick = false;
  CodePicture latest{};  // the window's picture after the frames so far
  CodePicture inFile{};  // what the file shows after its last image
  std::int64_t lastBoundary = 0;
  // The image of the last tick that changed the picture, written once its own tick is over.
  bool held = false;
  std::int64_t heldBoundary = 0;
  CodePicture heldPicture{};

  std::atomic<bool>& failure;
  const CaptureQueue& queue;  // what it measures names what fell behind

  Writing(std::string path, bool replace, std::string folder, std::atomic<bool>& failure, const CaptureQueue& queue)
      : fixedPath(std::move(path)), replaceFixed(replace), folder(std::move(folder)), failure(failure), queue(queue) {}

  std::int64_t tickOf(CaptureClock::time_point when) const {
    return std::max<std::int64_t>(0, (when - startedAt) / tickLength);
  }
  CaptureClock::time_point endOfTick(std::int64_t tick) const { return startedAt + (tick + 1) * tickLength; }

  void start(const CaptureItem& item) {
    stopWithoutEnd();
    std::string error;
    pending = std::make_unique<PendingFile>();
    const bool fixed = !fixedPath.empty();
    target = fixed ? fixedPath : pathIn(folder, captureStem(item.wallTime)) + defaultAnimationExtension();
    file = animationFileFor(target);
    if (!file) {
      tellUser(stderr, "Not recording: %s\n", recordingNameProblem(target).c_str());
      return giveUp();
    }
    if (!pending->create(fixed ? folderOf(fixedPath) : folder, error)) {
      tellUser(stderr, "Not recording: %s\n", error.c_str());
      return giveUp();
    }
    startedAt = item.arrival;
    currentTick = 0;
    changedInTick = false;
    images = 0;
    lastBoundary = 0;
    std::memcpy(latest.codes, item.codes, sizeof latest.codes);
    held = true;
    heldBoundary = 0;
    heldPicture = latest;
  }

  void addFrame(const CaptureItem& item) { addPicture(item, item.arrival); }

  void addPicture(const CaptureItem& item, CaptureClock::time_point at) {
    if (!file) return;
    advanceTo(tickOf(at));
    if (!file) return;
    for (int y = 0; y < item.height; ++y)
      std::memcpy(latest.codes + y * canvasWidth, item.codes + y * item.width, item.width);
    changedInTick = true;
  }

  void stop(const CaptureItem& item) {
    if (item.width != 0) addPicture(item, item.pictureAt);
    if (!file) return;
    const std::int64_t endTick = std::max(tickOf(item.arrival), currentTick);
    advanceTo(endTick);
    if (!file) return;
    // The image of the tick before was on screen at that tick's end, so it is kept; a different
    // last picture follows it a tick later, or stands at the start of the end's own tick when that
    // tick began on what the file shows.
    if (held && !samePicture(latest, heldPicture) && !storeHeld()) return;
    if (!held && !samePicture(latest, inFile)) {
      held = true;
      heldBoundary = std::max(endTick, lastBoundary + 1);
      heldPicture = latest;
    }
    if (held && !storeHeld()) return;
    const std::chrono::milliseconds end = std::max<std::chrono::milliseconds>(
        std::chrono::round<EndUnit>(item.arrival - startedAt), (lastBoundary + 1) * tickLength);
    std::string error;
    if (!file->setLastDuration(end - lastBoundary * tickLength, error) || !file->end(error) || !pending->close(error))
      return abandon(error);
    file.reset();
    pending.reset();
    if (item.dropped == 0)
      tellUser(stdout, "Recorded %s to %s\n", counted(images, "frame").c_str(), target.c_str());
    else
      tellUser(stdout, "Recorded %s to %s (%llu dropped: %s did not keep up)\n", counted(images, "frame").c_str(),
               target.c_str(), static_cast<unsigned long long>(item.dropped), queue.whatFallsBehind().c_str());
    std::fflush(stdout);
  }

  // Closes ticks up to `tick`: each one that changed the picture leaves an image, written once
  // the tick after it is over too.
  void advanceTo(std::int64_t tick) {
    if (tick > currentTick) {
      if (changedInTick && !samePicture(latest, held ? heldPicture : inFile)) {
        if (held && !storeHeld()) return;
        held = true;
        heldBoundary = currentTick + 1;
        heldPicture = latest;
      }
      currentTick = tick;
      changedInTick = false;
    }
    if (held && tick > heldBoundary) storeHeld();
  }

  CaptureClock::time_point nextWork() const {
    auto at = CaptureClock::time_point::max();
    if (!file) return at;
    if (held) at = endOfTick(heldBoundary);
    if (changedInTick) at = std::min(at, endOfTick(currentTick));
    return at;
  }

  bool storeHeld() {
    held = false;
    std::string error;
    if (images == 0) {
      const bool begun = file->begin(pending->descriptor(), heldPicture, error);
      if (!begun) error = target + ": " + error;
      if (!begun || !publish(error)) {
        tellUser(stderr, "Not recording: %s\n", error.c_str());
        giveUp();
        return false;
      }
      tellUser(stdout, "Recording to %s\n", target.c_str());
      std::fflush(stdout);
    } else {
      // An image of no pixels is no image to a player: a picture the file already shows gives its
      // time to the image before.
      const PictureRect changed = changedRectangle(heldPicture, inFile);
      if (changed.empty()) return true;
      if (!file->setLastDuration((heldBoundary - lastBoundary) * tickLength, error) ||
          !file->addImage(heldPicture, inFile, changed, error)) {
        abandon(error);
        return false;
      }
    }
    ++images;
    inFile = heldPicture;
    lastBoundary = heldBoundary;
    return true;
  }

  bool publish(std::string& error) {
    if (!fixedPath.empty() && !fixedPathUsed) {
      fixedPathUsed = true;
      return replaceFixed ? pending->publishReplacing(fixedPath, error) : pending->publishAs(fixedPath, error);
    }
    // With a fixed path the first name is taken by now (unless removed since): path-2, path-3 ...
    return pending->publishUnderFreeName(withoutExtension(target), extensionOf(target), target, error);
  }

  void abandon(const std::string& reason) {
    tellUser(stderr, "Recording to %s stopped: %s; the %s before %s kept\n", target.c_str(), reason.c_str(),
             counted(images, "frame").c_str(), images == 1 ? "is" : "are");
    giveUp();
  }

  void giveUp() {
    stopWithoutEnd();
    failure.store(true, std::memory_order_release);
  }

  // The file as it is, its last image whole; one never published is gone.
  void stopWithoutEnd() {
    std::string ignored;
    if (file) file->end(ignored);
    file.reset();
    if (pending) pending->close(ignored);
    pending.reset();
    held = false;
  }
};

Recorder::Recorder(std::string path, bool replace, std::string folder)
    : queue(queuedFrames, writeItem, this, idle),
      lastDropped(std::make_unique<CodePicture>()),
      writing(std::make_unique<Writing>(std::move(path), replace, std::move(folder), failure, queue)) {}

Recorder::~Recorder() { queue.finish(); }

void Recorder::open(const CodePicture& picture, CaptureClock::time_point when) {
  CaptureItem* item = queue.reserve(slotForTheEnd);
  if (!item) {
    tellUser(stderr, "Not recording: the last recording is still being written\n");
    return;
  }
  fillWithWholePicture(*item, CaptureItem::Kind::Start, picture, when);
  queue.commit();
  recording = true;
  wholePictureNext = false;
  dropped = 0;
}

void Recorder::push(const CapturedFrame& frame) {
  if (!recording) return;
  CaptureItem* item = queue.reserve(slotForTheEnd);
  if (!item) {
    if (dropped++ == 0)
      tellUser(stderr, "Recording: %s does not keep up, frames are dropped (counted when it ends)\n",
               queue.whatFallsBehind().c_str());
    wholePictureNext = true;
    std::memcpy(lastDropped->codes, frame.picture.codes, sizeof lastDropped->codes);
    lastDroppedAt = frame.arrival;
    return;
  }
  item->kind = CaptureItem::Kind::Frame;
  item->arrival = frame.arrival;
  if (wholePictureNext) {
    item->width = canvasWidth;
    item->height = canvasHeight;
    std::memcpy(item->codes, frame.picture.codes, sizeof frame.picture.codes);
    wholePictureNext = false;
  } else {
    item->width = frame.width;
    item->height = frame.height;
    std::memcpy(item->codes, frame.codes, std::size_t{frame.width} * frame.height);
  }
  queue.commit();
}

void Recorder::close(CaptureClock::time_point when) {
  if (!recording) return;
  CaptureItem* item = queue.reserve();
  // Never null: frames always leave this slot free.
  item->kind = CaptureItem::Kind::Stop;
  item->arrival = when;
  item->width = item->height = 0;
  if (wholePictureNext) {
    // The last dropped frame's picture is stored after all, at its own time: that frame is no
    // longer missing from the file.
    item->width = canvasWidth;
    item->height = canvasHeight;
    std::memcpy(item->codes, lastDropped->codes, sizeof lastDropped->codes);
    item->pictureAt = lastDroppedAt;
    --dropped;
    wholePictureNext = false;
  }
  item->dropped = dropped;
  queue.commit();
  recording = false;
  if (dropped != 0) failure.store(true, std::memory_order_release);
}

void Recorder::writeItem(void* self, const CaptureItem& item) {
  Writing& writing = *static_cast<Recorder*>(self)->writing;
  switch (item.kind) {
    case CaptureItem::Kind::Start:
      writing.start(item);
      break;
    case CaptureItem::Kind::Frame:
      writing.addFrame(item);
      break;
    case CaptureItem::Kind::Stop:
      writing.stop(item);
      break;
  }
}

CaptureClock::time_point Recorder::idle(void* self, CaptureClock::time_point now) {
  Writing& writing = *static_cast<Recorder*>(self)->writing;
  if (writing.file && now >= writing.nextWork()) writing.advanceTo(writing.tickOf(now));
  return writing.nextWork();
}
