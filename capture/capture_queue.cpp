#include "capture/capture_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/capture_time.h"
#include "capture/file_call_time.h"

namespace {

// A played file's time stands while its next record is due: a writer that waits for a later
// time is asked again a little later rather than over and over.
constexpr std::chrono::milliseconds standingTimeRetry{1};

}  // namespace

void fillWithWholePicture(CaptureItem& item, CaptureItem::Kind kind, const CodePicture& picture,
                          CaptureClock::time_point when) {
  item.kind = kind;
  item.width = canvasWidth;
  item.height = canvasHeight;
  item.arrival = when;
  item.wallTime = std::chrono::system_clock::now();
  std::memcpy(item.codes, picture.codes, sizeof picture.codes);
}

CaptureQueue::CaptureQueue(std::size_t capacity, Writer writer, void* context, Idle idle)
    : capacity(capacity), writer(writer), context(context), idle(idle) {}

CaptureQueue::~CaptureQueue() { finish(); }

CaptureItem* CaptureQueue::reserve(std::size_t keepFree) {
  std::unique_lock guard(lock);
  if (slots.empty()) slots.resize(capacity);
  // The writer runs whenever the queue holds anything, so a wait here always ends.
  if (producersWait.load(std::memory_order_acquire)) freed.wait(guard, [&] { return count + keepFree < capacity; });
  if (count + keepFree >= capacity) return nullptr;
  // The writer only reads committed slots, so this one is the producer's until commit().
  return &slots[(first + count) % capacity];
}

void CaptureQueue::commit() {
  {
    std::lock_guard guard(lock);
    ++count;
    if (!thread.joinable()) thread = std::thread(&CaptureQueue::run, this);
  }
  changed.notify_one();
}

void CaptureQueue::finish() {
  {
    std::lock_guard guard(lock);
    finishing = true;
  }
  changed.notify_one();
  if (thread.joinable()) thread.join();
  std::lock_guard guard(lock);
  finishing = false;
}

void CaptureQueue::run() {
  std::unique_lock guard(lock);
  // The writer's own time, and how much of it goes to the file calls.
  countFileCallsOfThisThreadIn(&writerTime);
  const auto measured = [this](auto work) {
    writerTime.startWork();
    work();
    writerTime.endWork();
  };
  auto idleAt = CaptureClock::time_point::max();
  const auto askIdle = [&] {
    if (!idle || count != 0) return;
    // Read with nothing queued and the lock held: every frame stamped before this time has been
    // written, so the writer never closes a tick that a frame still queued falls in.
    const auto now = captureNow();
    guard.unlock();
    measured([&] { idleAt = std::max(idle(context, now), CaptureClock::now() + standingTimeRetry); });
    guard.lock();
  };
  for (;;) {
    const auto ready = [this] { return count > 0 || finishing; };
    if (idleAt == CaptureClock::time_point::max()) {
      changed.wait(guard, ready);
    } else if (!changed.wait_until(guard, idleAt, ready)) {
      askIdle();
      continue;
    }
    if (count == 0) return;
    const CaptureItem& item = slots[first];
    guard.unlock();
    // The disk is written with the lock released: the producer keeps filling other slots.
    measured([&] { writer(context, item); });
    guard.lock();
    first = (first + 1) % capacity;
    --count;
    freed.notify_one();
    askIdle();
  }
}

std::string CaptureQueue::whatFallsBehind() const {
  double busy = 0;
  double writing = 0;
  writerTime.soFar(busy, writing);
  if (busy <= 0) return "the writer";
  const bool disk = writing * 2 >= busy;
  const long percent = std::lround(100 * (disk ? writing : busy - writing) / busy);
  return std::string(disk ? "writing to the disk" : "encoding") + " (" + std::to_string(percent) +
         "% of the writer's time)";
}
