// Work on its way from the thread that decodes frames (or the main thread) to a thread that
// writes files. By default the producer never waits on the writer, as a live window needs:
// reserve() gives a slot at once or none when the queue is full, and the caller counts what it had
// to drop. A queue set to make producers wait (setProducersWait: without a window, or while a file
// plays) waits for a slot instead, so that the link or the player stops taking bytes until the
// writer catches up and nothing is dropped.
// The slots are allocated once, with the first one reserved; the writer thread starts with the
// first item and is ended by finish(), which first lets it write everything queued. A writer whose
// work also depends on time gives an idle call: once nothing is queued, after the last item and
// whenever the time it last asked for passes, it is called with the capture's time
// (capture/capture_time.h, a played file's own) and answers when it wants to be called next. One
// producer at a time (the fan-out's lock orders them). The writer's time is measured, so that
// falling behind can be blamed on what it is.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/file_call_time.h"
#include "capture/frame_sink.h"

struct CaptureItem {
  enum class Kind : std::uint8_t { Start, Frame, Stop };
  Kind kind = Kind::Frame;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  CaptureClock::time_point arrival;
  std::chrono::system_clock::time_point wallTime;  // for file names, in local time
  std::uint64_t dropped = 0;                       // for a Stop: frames that found no slot
  // For a Stop that carries the picture its last dropped frames left (width x height codes): when
  // that picture stood.
  CaptureClock::time_point pictureAt;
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

  // Whether reserve() waits for a slot instead of giving none; any thread, at any time.
  void setProducersWait(bool wait) { producersWait.store(wait, std::memory_order_release); }

  // What holds the writer up, measured over what it has written so far and what it has in hand:
  // "encoding (80% of the writer's time)" or "writing to the disk (75% of the writer's time)".
  std::string whatFallsBehind() const;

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
  std::condition_variable freed;
  std::vector<CaptureItem> slots;
  std::size_t first = 0;  // oldest committed item
  std::size_t count = 0;  // committed items not written yet
  bool finishing = false;
  std::atomic<bool> producersWait{false};
  std::thread thread;
  WriterTime writerTime;
};
