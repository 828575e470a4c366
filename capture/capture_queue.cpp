#include "capture/capture_queue.h"

#include <cstring>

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
  std::lock_guard guard(lock);
  if (slots.empty()) slots.resize(capacity);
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

void CaptureQueue::waitForRoom() {
  std::unique_lock guard(lock);
  changed.wait(guard, [this] { return count + 1 < capacity || !thread.joinable(); });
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
  auto idleAt = CaptureClock::time_point::max();
  const auto askIdle = [&] {
    guard.unlock();
    idleAt = idle ? idle(context, CaptureClock::now()) : CaptureClock::time_point::max();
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
    writer(context, item);
    guard.lock();
    first = (first + 1) % capacity;
    --count;
    askIdle();
    changed.notify_all();
  }
}
