/*
 * Encodes incoming bytes into records in memory on the caller's thread and lets a second thread
 * write them out in batches. appendRecord adds the encoded bytes to `pending` and their end
 * position to `pendingEnds` under one lock; run swaps both out together and calls writeOut with
 * the lock released. `held` and `writeFailure` are changed by the writer without the lock, so they
 * may be read only once finish has joined it.
 */
#include "capture/raw_saver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"

std::unique_ptr<RawSaver> RawSaver::create(const std::string& path, bool replace, std::uint32_t baudRate,
                                           std::string& error, bool& refused,
                                           std::function<void(const std::string&)> stopped) {
  const int fd = createRawFile(path, replace, error, refused);
  if (fd < 0) return nullptr;
  std::unique_ptr<RawSaver> saver(new RawSaver(fd, Clock::now(), std::move(stopped)));
  RawHeader header;
  header.baudRate = baudRate;
  header.startMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Needs no lock, since the writer thread starts only after the header and its end are queued.
  encodeRawHeader(header, saver->pending);
  // The header alone is a whole file, of nothing.
  saver->pendingEnds.push_back({saver->pending.size(), 0, 0, 0});
  saver->writer = std::thread(&RawSaver::run, saver.get());
  return saver;
}

RawSaver::RawSaver(int fd, Clock::time_point start, std::function<void(const std::string&)> stopped)
    : fd(fd), started(start), stoppedHandler(std::move(stopped)) {}

RawSaver::~RawSaver() { finish(); }

void RawSaver::appendRecord(std::span<const std::uint8_t> run) {
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
  const std::uint64_t micros = std::max<std::uint64_t>(static_cast<std::uint64_t>(now), lastMicros);
  bytes += run.size();
  frames.take(run);
  {
    std::lock_guard guard(lock);
    // Differences of whole running totals keep rounding from adding up: moments of 10.7 and 21.4
    // us are stored as 10 and 11, which sum to 21.
    encodeRawRecord(micros - lastMicros, run, pending);
    pendingEnds.push_back({pending.size(), bytes, frames.frames(), micros});
  }
  lastMicros = micros;
  changed.notify_one();
}

// A run of 150000 bytes becomes records of 65536, 65536 and 18928. An empty run adds none, since
// an empty record would mark a connection's end.
void RawSaver::take(std::span<const std::uint8_t> run) {
  if (stopped.load(std::memory_order_relaxed)) return;
  while (!run.empty()) {
    const std::size_t piece = std::min<std::size_t>(run.size(), rawMostRecordBytes);
    appendRecord(run.first(piece));
    run = run.subspan(piece);
  }
}

void RawSaver::connectionEnded() {
  if (stopped.load(std::memory_order_relaxed)) return;
  frames.connectionEnded();
  appendRecord({});
}

void RawSaver::finish() {
  {
    std::lock_guard guard(lock);
    if (fd < 0) return;
    // Set under the lock so that the writer cannot miss it between testing its condition and going
    // to sleep.
    finishing = true;
  }
  changed.notify_one();
  if (writer.joinable()) writer.join();
  std::string error;
  if (!closeRawFile(fd, error) && writeFailure.empty()) writeFailure = error;
  fd = -1;
}

bool RawSaver::writeOut(const std::vector<std::uint8_t>& writing, const std::vector<Saved>& ends) {
  const std::uint64_t start = held.fileEnd;
  std::size_t at = 0;
  while (at < writing.size()) {
    const ssize_t written = ::write(fd, writing.data() + at, writing.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      writeFailure = std::strerror(written < 0 ? errno : ENOSPC);
      break;
    }
    at += static_cast<std::size_t>(written);
  }
  // Ends count from the batch's start. With 24 bytes in the file, ends at 12 and 30 and a write
  // stopped at 20, `held` moves to 36 and the 8 bytes after it are cut off.
  for (const Saved& end : ends) {
    if (end.fileEnd > at) break;
    held = end;
    held.fileEnd += start;
  }
  if (writeFailure.empty()) return true;
  // The record the disk cut goes, so that the file ends on a whole one.
  truncateTo(fd, held.fileEnd);
  return false;
}

void RawSaver::run() {
  std::vector<std::uint8_t> writing;
  std::vector<Saved> ends;
  std::unique_lock guard(lock);
  for (;;) {
    changed.wait(guard, [this] { return !pending.empty() || finishing; });
    // Reached with nothing pending only when finishing, so whatever was queued before finish is
    // written first.
    if (pending.empty()) return;
    writing.swap(pending);
    ends.swap(pendingEnds);
    guard.unlock();
    const bool whole = writeOut(writing, ends);
    writing.clear();
    ends.clear();
    if (!whole) {
      // The line goes on regardless; only the saving ends.
      stopped.store(true, std::memory_order_relaxed);
      // Runs on the writer's thread without the lock; calling finish from it would make the thread
      // join itself.
      if (stoppedHandler) stoppedHandler(writeFailure);
      guard.lock();
      pending.clear();
      pendingEnds.clear();
      return;
    }
    guard.lock();
  }
}
