// Work on its way from the thread that decodes frames (or the main thread) to a thread that
// writes files. The producer never waits on the writer: reserve() gives a free slot at once or
// none when the queue is full, and the caller counts what it had to drop. The slots are allocated
// once, with the first one reserved; the writer thread starts with the first item and is ended by
// finish(), which first lets it write everything queued. A writer whose work also depends on time
// gives an idle call: after each item, and whenever the time it last asked for passes with nothing
// queued, it is called with the time and answers when it wants to be called next. One producer at
// a time (the fan-out's lock orders them).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/frame_sink.h"

struct CaptureItem {
  enum class Kind : std::uint8_t { Start, Frame, Stop };
  Kind kind = Kind::Frame;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  CaptureClock::time_point arrival;
  std::chrono::system_clock::time_point wallTime;  // for file names, in local time
  std::uint64_t dropped = 0;                       // for a Stop: frames that found no slot
  std::uint8_t codes[canvasWidth * canvasHeight];  // width x height of them
};

// Fills `item` with the window's whole picture as it stood at `when`.
void fillWithWholePicture(CaptureItem& item, CaptureItem::Kind kind, const CodePicture& picture,
                          CaptureClock::time_point when);

class CaptureQueue {
 public:
  using Writer = void (*)(void* context, const CaptureItem& item);
  using Idle = CaptureClock::time_point (*)(void* context, CaptureClock::time_point now);
  CaptureQueue(std::size_t capacity, Writer writer, void* context, Idle idle = nullptr);
  ~CaptureQueue();
  CaptureQueue(const CaptureQueue&) = delete;
  CaptureQueue& operator=(const CaptureQueue&) = delete;

  // A slot to fill and then commit, or null when fewer than keepFree + 1 slots are free (so that
  // an item that must never be dropped can keep room for itself).
  CaptureItem* reserve(std::size_t keepFree = 0);
  void commit();
  // Waits until a slot is free: for a producer that can wait (a file played as fast as it can)
  // rather than drop.
  void waitForRoom();

  // Waits until every committed item is written, then ends the writer thread; a later commit
  // starts it again. Not while the producer may commit.
  void finish();

 private:
  void run();

  const std::size_t capacity;
  const Writer writer;
  void* const context;
  const Idle idle;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<CaptureItem> slots;
  std::size_t first = 0;  // oldest committed item
  std::size_t count = 0;  // committed items not written yet
  bool finishing = false;
  std::thread thread;
};
