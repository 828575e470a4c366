/*
 * Keeps the current picture and hands each decoded frame to the open sinks. One lock covers
 * drawing, opening, pushing and closing, so a sink gets its opening picture, the later frames and
 * its close in order, whichever threads call. A sink must therefore not call back into a function
 * here that takes the lock. Sinks are attached by hand, for the present connection, or by standing
 * registration at a connection's first frame.
 */
#include "capture/frame_fan_out.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "capture/capture_time.h"

namespace {

struct OpenSink {
  FrameSink* sink;
  bool endsWithConnection;
};

std::mutex lock;
CodePicture picture{};
std::vector<OpenSink> sinks;
FrameSink* everyConnection = nullptr;
bool connected = false;
bool awaitingFirstFrame = false;
std::uint64_t frameLimit = 0;
std::atomic<std::uint64_t> frameCount{0};
std::atomic<std::uint64_t> closedCount{0};
std::atomic<void (*)()> wakeWaiter{nullptr};

// fanOutFrame calls this with the lock held, so the callback may read the two atomic counts but
// must not attach or detach sinks.
void wakeWhoeverWaits() {
  if (auto wake = wakeWaiter.load(std::memory_order_acquire)) wake();
}

// The caller holds the lock. `chosen` is asked twice, so it must answer the same after the close.
void closeWhere(bool (*chosen)(const OpenSink&), CaptureClock::time_point now) {
  for (const OpenSink& open : sinks)
    if (chosen(open)) open.sink->close(now);
  std::erase_if(sinks, chosen);
}

}  // namespace

void fanOutFrame(const FrameStore& store) {
  const auto arrival = captureNow();
  std::lock_guard guard(lock);
  // Drawn before the limit is checked, so a sink opened later still starts from the latest
  // picture.
  const PictureRect changed = drawFrameCodes(picture, store.cells, store.width, store.height);
  // 0 means no limit. With a limit of 3, frames pass at counts 0, 1 and 2, and the fourth stops
  // here.
  if (frameLimit != 0 && frameCount.load(std::memory_order_relaxed) >= frameLimit) return;
  FrameSink* justOpened = nullptr;
  if (awaitingFirstFrame && everyConnection) {
    // Its first picture already holds this frame.
    justOpened = everyConnection;
    justOpened->open(picture, arrival);
    sinks.push_back({justOpened, true});
  }
  awaitingFirstFrame = false;
  const CapturedFrame frame{store.cells, store.width, store.height, arrival, picture, changed};
  for (const OpenSink& open : sinks)
    if (open.sink != justOpened) open.sink->push(frame);
  frameCount.fetch_add(1, std::memory_order_release);
  // Whoever waits for a number of frames (the headless capture) is woken for each.
  wakeWhoeverWaits();
}

void noteConnectionOpened() {
  std::lock_guard guard(lock);
  connected = true;
  awaitingFirstFrame = true;
}

void noteConnectionClosed() {
  {
    std::lock_guard guard(lock);
    // Sinks added by attachSink stay open across connections.
    closeWhere([](const OpenSink& open) { return open.endsWithConnection; }, captureNow());
    connected = false;
    awaitingFirstFrame = false;
  }
  closedCount.fetch_add(1, std::memory_order_release);
  wakeWhoeverWaits();
}

void attachSink(FrameSink& sink) {
  std::lock_guard guard(lock);
  sink.open(picture, captureNow());
  sinks.push_back({&sink, false});
}

void detachSink(FrameSink& sink) {
  std::lock_guard guard(lock);
  for (const OpenSink& open : sinks)
    if (open.sink == &sink) open.sink->close(captureNow());
  std::erase_if(sinks, [&](const OpenSink& open) { return open.sink == &sink; });
}

bool attachSinkForConnection(FrameSink& sink) {
  std::lock_guard guard(lock);
  // Without a connection no closing would come to end the sink, so it is refused unopened.
  if (!connected) return false;
  sink.open(picture, captureNow());
  sinks.push_back({&sink, true});
  return true;
}

bool isAttached(FrameSink& sink) {
  std::lock_guard guard(lock);
  return std::any_of(sinks.begin(), sinks.end(), [&](const OpenSink& open) { return open.sink == &sink; });
}

// Looked up when a connection's first frame arrives; a sink already open is not closed by a change
// here.
void setSinkForEveryConnection(FrameSink* sink) {
  std::lock_guard guard(lock);
  everyConnection = sink;
}

void captureCurrentPicture(FrameSink& sink) {
  std::lock_guard guard(lock);
  const auto now = captureNow();
  // The sink never joins the list, so it gets this one picture and no frames.
  sink.open(picture, now);
  sink.close(now);
}

void setFrameLimit(std::uint64_t limit) {
  std::lock_guard guard(lock);
  frameLimit = limit;
}

std::uint64_t framesFannedOut() { return frameCount.load(std::memory_order_acquire); }

std::uint64_t connectionsClosed() { return closedCount.load(std::memory_order_acquire); }

void setFanOutWaiterWakeUp(void (*wake)()) { wakeWaiter.store(wake, std::memory_order_release); }
