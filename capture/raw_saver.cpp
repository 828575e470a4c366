#include "capture/raw_saver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/capture_file.h"

std::unique_ptr<RawSaver> RawSaver::create(const std::string& path, bool replace, std::uint32_t baudRate,
                                           std::string& error, bool& refused) {
  const int fd = createRawFile(path, replace, error, refused);
  if (fd < 0) return nullptr;
  std::unique_ptr<RawSaver> saver(new RawSaver(fd, Clock::now()));
  RawHeader header;
  header.baudRate = baudRate;
  header.startMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  encodeRawHeader(header, saver->pending);
  saver->writer = std::thread(&RawSaver::run, saver.get());
  return saver;
}

RawSaver::RawSaver(int fd, Clock::time_point start) : fd(fd), started(start) {}

RawSaver::~RawSaver() { finish(); }

void RawSaver::appendRecord(std::span<const std::uint8_t> run) {
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
  const std::uint64_t micros = std::max<std::uint64_t>(static_cast<std::uint64_t>(now), lastMicros);
  {
    std::lock_guard guard(lock);
    encodeRawRecord(micros - lastMicros, run, pending);
  }
  lastMicros = micros;
  changed.notify_one();
}

void RawSaver::take(std::span<const std::uint8_t> run) {
  bytes += run.size();
  frames.take(run);
  while (!run.empty()) {
    const std::size_t piece = std::min<std::size_t>(run.size(), rawMostRecordBytes);
    appendRecord(run.first(piece));
    run = run.subspan(piece);
  }
}

void RawSaver::connectionEnded() {
  frames.connectionEnded();
  appendRecord({});
}

void RawSaver::finish() {
  {
    std::lock_guard guard(lock);
    if (fd < 0) return;
    finishing = true;
  }
  changed.notify_one();
  if (writer.joinable()) writer.join();
  std::string error;
  if (!closeRawFile(fd, error) && writeFailure.empty()) writeFailure = error;
  fd = -1;
}

void RawSaver::run() {
  std::vector<std::uint8_t> writing;
  std::unique_lock guard(lock);
  for (;;) {
    changed.wait(guard, [this] { return !pending.empty() || finishing; });
    if (pending.empty()) return;
    writing.swap(pending);
    guard.unlock();
    // A failed disk leaves the file as far as it got; the line goes on regardless.
    for (std::size_t at = 0; at < writing.size() && writeFailure.empty();) {
      const ssize_t written = ::write(fd, writing.data() + at, writing.size() - at);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        writeFailure = std::strerror(written < 0 ? errno : ENOSPC);
        break;
      }
      at += static_cast<std::size_t>(written);
    }
    writing.clear();
    guard.lock();
  }
}
