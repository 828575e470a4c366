#include "viewer/window/window_handoff.h"

#include <array>
#include <atomic>
#include <cstring>

#include "viewer/process/main_thread_wakeup.h"

namespace {

// Three buffers: the worker fills `back`, the main thread reads `front`, and `middle` holds the
// newest published one, swapped atomically by either side. The fresh bit marks a middle buffer the
// main thread has not taken yet.
constexpr unsigned freshBit = 4;
constexpr unsigned indexMask = 3;

std::array<WindowState, 3> buffers;
std::atomic<unsigned> middle{1};
unsigned back = 0;   // worker side; successive workers are ordered by the join between them
unsigned front = 2;  // main thread only

// The worker's own view of the newest state, stamped onto every buffer it publishes.
const CodePicture* latestPicture = nullptr;
std::uint64_t frameSerial = 0;
WindowCaption caption = WindowCaption::SelectPort;
std::uint64_t captionSerial = 0;
// Where each buffer's codes lag behind the latest picture: only that part is copied when the
// buffer is filled next, so a small frame costs a small copy.
std::array<PictureRect, 3> behindLatest;
// What the last published state changed since the state the main thread had taken before it:
// all the main thread has not drawn yet if it skips that state.
PictureRect notSeenYet;

void copyRect(const CodePicture& from, CodePicture& to, const PictureRect& area) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * canvasWidth + area.x;
    std::memcpy(to.codes + at, from.codes + at, static_cast<std::size_t>(area.width));
  }
}

void publish(const PictureRect& changed) {
  for (unsigned other = 0; other < buffers.size(); ++other)
    if (other != back) behindLatest[other] = unite(behindLatest[other], changed);
  WindowState& state = buffers[back];
  if (latestPicture) copyRect(*latestPicture, state.picture, unite(behindLatest[back], changed));
  behindLatest[back] = {};
  // Only the worker sets the fresh bit, so a clear one means the main thread has taken the last
  // state. A set one may still be cleared before the exchange below; this state then draws the
  // last one's changes again, which shows the same picture.
  const bool lastTaken = (middle.load(std::memory_order_acquire) & freshBit) == 0;
  state.changed = lastTaken ? changed : unite(notSeenYet, changed);
  state.frameSerial = frameSerial;
  state.caption = caption;
  state.captionSerial = captionSerial;
  back = middle.exchange(back | freshBit, std::memory_order_acq_rel) & indexMask;
  notSeenYet = state.changed;
  requestMainThreadWakeUp();
}

}  // namespace

void handOffFrame(const CodePicture& picture, const PictureRect& changed) {
  latestPicture = &picture;
  ++frameSerial;
  publish(changed);
}

void handOffCaption(WindowCaption newCaption) {
  caption = newCaption;
  ++captionSerial;
  // The picture stays the one the last frame drew.
  publish({});
}

const WindowState* takeHandedOffState() {
  if ((middle.load(std::memory_order_acquire) & freshBit) == 0) return nullptr;
  front = middle.exchange(front, std::memory_order_acq_rel) & indexMask;
  return &buffers[front];
}
