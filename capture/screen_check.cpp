/*
 * Holds a running copy of the picture against one reference at a time, with all changing state
 * under one mutex. `open` supplies the whole picture, so it has to come before `push`, which
 * patches in only each frame's changed area. Every comparison leaves its outcome in
 * `lastDifference`, which a later failure reports. Once `next` passes the list or `failed` is set,
 * nothing more is judged.
 */
#include "capture/screen_check.h"

#include <cstring>
#include <utility>

namespace {

double secondsBetween(CaptureClock::time_point from, CaptureClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Copies the rectangle of `from` into `to`.
void copyArea(CodePicture& to, const CodePicture& from, const PictureRect& area) {
  for (int y = area.y; y < area.y + area.height; ++y)
    std::memcpy(&to.codes[y * canvasWidth + area.x], &from.codes[y * canvasWidth + area.x],
                static_cast<std::size_t>(area.width));
}

}  // namespace

ScreenCheck::ScreenCheck(std::vector<ReferencePicture> references, CaptureClock::duration within)
    : references(std::move(references)), within(within) {}

// A match here does not meet the reference, only a frame can; the comparison gives a failure
// without frames a difference to report.
void ScreenCheck::open(const CodePicture& picture, CaptureClock::time_point when) {
  std::lock_guard guard(lock);
  start = when;
  last = picture;
  if (next < references.size()) lastDifference = compareWithReference(last, references[next]);
}

void ScreenCheck::push(const CapturedFrame& frame) {
  std::lock_guard guard(lock);
  if (next >= references.size() || failed) return;
  // Its time ran out before this frame came: judged on the picture it had then.
  if (anyFrame && frame.arrival - start > within) {
    // Comes before copyArea, while `last` still holds the picture of the deadline. With a start at
    // 10 s and 5 s allowed, a frame at 15 s is still compared; one at 15.1 s fails the reference
    // with 5 s as its time.
    fail(start + within, false);
    return;
  }
  ++frames;
  if (!anyFrame) start = frame.arrival;
  anyFrame = true;
  lastArrival = frame.arrival;
  copyArea(last, frame.picture, frame.changed);
  holdAgainstPicture(last, frame.arrival);
}

// Called with the lock held. Two equal references in a row are both met by one frame, the second
// after 0 seconds because `start` has moved to the arrival.
void ScreenCheck::holdAgainstPicture(const CodePicture& picture, CaptureClock::time_point arrival) {
  while (next < references.size()) {
    lastDifference = compareWithReference(picture, references[next]);
    if (lastDifference.pixels != 0) return;
    ScreenCheckResult met;
    met.reference = next;
    met.met = true;
    met.seconds = secondsBetween(start, arrival);
    met.frame = frames;
    met.anyFrame = true;
    results.push_back(met);
    start = arrival;
    ++next;
  }
}

// Called with the lock held. `next` stays on the failed reference, and the result gets its own
// copy of the picture.
void ScreenCheck::fail(CaptureClock::time_point end, bool framesEnded) {
  ScreenCheckResult result;
  result.reference = next;
  result.seconds = secondsBetween(start, end);
  result.framesEnded = framesEnded;
  result.anyFrame = anyFrame;
  result.difference = lastDifference;
  result.picture = std::make_shared<const CodePicture>(last);
  results.push_back(std::move(result));
  failed = true;
}

void ScreenCheck::timeOutAt(CaptureClock::time_point now) {
  std::lock_guard guard(lock);
  if (next < references.size() && !failed && now - start > within) fail(start + within, false);
}

void ScreenCheck::endOfFrames() {
  std::lock_guard guard(lock);
  if (next >= references.size() || failed) return;
  // The file's clock stops at its last frame.
  fail(anyFrame ? lastArrival : start, true);
}

std::vector<ScreenCheckResult> ScreenCheck::takeResults() {
  std::lock_guard guard(lock);
  return std::exchange(results, {});
}

bool ScreenCheck::decided() const {
  std::lock_guard guard(lock);
  return failed || next >= references.size();
}

std::optional<ScreenCheck::Waiting> ScreenCheck::waiting() const {
  std::lock_guard guard(lock);
  if (failed || next >= references.size()) return std::nullopt;
  return Waiting{next, anyFrame, lastDifference};
}
