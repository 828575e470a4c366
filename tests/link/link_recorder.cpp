/*
 * Keeps one process-wide record of what a link's callbacks report, and lets a test read it or wait
 * on it. Handlers append or count under a single mutex and then wake the waiters, which check
 * their condition again under that mutex. A test clears the record, installs the handlers, opens
 * its link and waits; byte and write reports that come after markStopped() are still recorded but
 * also count as late.
 */
#include "tests/link/link_recorder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace recorder {
namespace {

std::mutex lock;
std::condition_variable changed;
std::vector<std::uint8_t> received;
std::vector<std::size_t> runs;
int openedCount = 0;
int closedCount = 0;
int writesDoneCount = 0;
std::atomic<bool> stopped{false};
std::atomic<int> late{0};

// The condition runs with the mutex held, so it must read the variables directly: calling
// byteCount() in it would lock the same mutex twice. False means the condition still did not hold
// when the patience ran out.
template <typename Condition>
bool waitUntil(std::chrono::milliseconds patience, Condition condition) {
  std::unique_lock held(lock);
  return changed.wait_for(held, patience, condition);
}

void note(int& counter) {
  {
    std::lock_guard held(lock);
    ++counter;
  }
  changed.notify_all();
}

}  // namespace

void reset() {
  std::lock_guard held(lock);
  received.clear();
  runs.clear();
  openedCount = closedCount = writesDoneCount = 0;
  stopped = false;
  late = 0;
}

void install(SerialLink& link) {
  link.setByteHandler(onByte);
  link.setOpenedHandler(onOpened);
  link.setClosedHandler(onClosed);
  link.setWriteDoneHandler(onWriteDone);
}

void onByte(std::uint8_t b) {
  if (stopped) {
    ++late;
  }
  {
    std::lock_guard held(lock);
    received.push_back(b);
  }
  changed.notify_all();
}

void onBytes(const std::uint8_t* bytes, std::size_t count) {
  if (stopped) {
    ++late;
  }
  {
    std::lock_guard held(lock);
    received.insert(received.end(), bytes, bytes + count);
    runs.push_back(count);
  }
  changed.notify_all();
}

// Opened and closed reports never count as late, even after markStopped().
void onOpened() { note(openedCount); }
void onClosed() { note(closedCount); }

void onWriteDone() {
  if (stopped) {
    ++late;
  }
  note(writesDoneCount);
}

std::vector<std::uint8_t> bytes() {
  std::lock_guard held(lock);
  return received;
}

std::size_t byteCount() {
  std::lock_guard held(lock);
  return received.size();
}

std::vector<std::size_t> runSizes() {
  std::lock_guard held(lock);
  return runs;
}

int opened() {
  std::lock_guard held(lock);
  return openedCount;
}

int closed() {
  std::lock_guard held(lock);
  return closedCount;
}

int writesDone() {
  std::lock_guard held(lock);
  return writesDoneCount;
}

bool waitForBytes(std::size_t count, std::chrono::milliseconds patience) {
  return waitUntil(patience, [&] { return received.size() >= count; });
}

bool waitForOpened(int count, std::chrono::milliseconds patience) {
  return waitUntil(patience, [&] { return openedCount >= count; });
}

bool waitForClosed(std::chrono::milliseconds patience) {
  return waitUntil(patience, [] { return closedCount > 0; });
}

bool waitForWritesDone(int count, std::chrono::milliseconds patience) {
  return waitUntil(patience, [&] { return writesDoneCount >= count; });
}

void markStopped() { stopped = true; }
int lateDeliveries() { return late; }

}  // namespace recorder

std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed;
  for (std::uint8_t& b : bytes) {
    // The state wraps modulo 2^32, and the top byte is used because the low bits of such a
    // generator repeat quickly. Seed 1 gives 1664525 + 1013904223 = 1015568748, whose top byte is
    // 60.
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}
