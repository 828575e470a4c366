#include "viewer/window_handoff.h"

#include <array>
#include <atomic>
#include <cstring>

#include "viewer/main_thread_wakeup.h"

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
// What the main thread may not have drawn yet: the changes of the last published state, which
// it may still skip.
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
  state.changed = unite(notSeenYet, changed);
  state.frameSerial = frameSerial;
  state.caption = caption;
  state.captionSerial = captionSerial;
  const unsigned replaced = middle.exchange(back | freshBit, std::memory_order_acq_rel);
  back = replaced & indexMask;
  // A state replaced before it was taken is never shown: its changes travel on with this one.
  notSeenYet = (replaced & freshBit) != 0 ? state.changed : changed;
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
