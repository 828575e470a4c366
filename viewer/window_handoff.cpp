#include "viewer/window_handoff.h"

#include <array>
#include <atomic>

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
std::uint64_t frameSerial = 0;
WindowCaption caption = WindowCaption::SelectPort;
std::uint64_t captionSerial = 0;

void publish(const FrameCanvas& canvas) {
  WindowState& state = buffers[back];
  state.canvas = canvas;
  state.frameSerial = frameSerial;
  state.caption = caption;
  state.captionSerial = captionSerial;
  back = middle.exchange(back | freshBit, std::memory_order_acq_rel) & indexMask;
  requestMainThreadWakeUp();
}

}  // namespace

void handOffFrame(const FrameCanvas& canvas) {
  ++frameSerial;
  publish(canvas);
}

void handOffCaption(WindowCaption newCaption) {
  caption = newCaption;
  ++captionSerial;
  // The picture stays the one the last frame drew.
  publish(drawnCanvas());
}

const WindowState* takeHandedOffState() {
  if ((middle.load(std::memory_order_acquire) & freshBit) == 0) return nullptr;
  front = middle.exchange(front, std::memory_order_acq_rel) & indexMask;
  return &buffers[front];
}
