#include "viewer/playback/raw_playback.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "capture/capture_time.h"
#include "capture/frame_fan_out.h"
#include "capture/raw_format.h"
#include "stream/screen_stream.h"
#include "text/user_message.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/options/program_version.h"
#include "viewer/process/main_thread_wakeup.h"

namespace {

using Clock = std::chrono::steady_clock;

#ifndef O_BINARY
#define O_BINARY 0
#endif

struct Playback {
  std::string path;
  bool fast = false;
  PlaybackListeners listeners;
  std::thread thread;

  std::mutex lock;
  std::condition_variable changed;
  bool stopping = false;
  bool paused = false;
  int steps = 0;  // frames still to step while paused

  std::atomic<bool> finished{false};
  // Written by the thread, read once it has been joined.
  std::uint64_t bytes = 0;
  std::uint64_t records = 0;
  std::uint64_t microseconds = 0;
  bool cut = false;
  std::uint64_t cutOffset = 0;
  std::string failure;
};

Playback* playing = nullptr;

// Until the record at `fileMicros` is due, or at once when fast or stepping; false when asked to
// stop. `base` is when the file stood at `baseMicros`, moved on by every pause and step, never
// before `shown`, the time of the bytes handed on last. Only differences of file times meet the
// clock, through the one sum that cannot overflow. While it waits, the capture's time runs from
// `shown` up to the record's time, or on with the steady clock while paused: the frames after a
// pause or a step come after it.
bool waitUntilDue(Playback& p, Clock::time_point& base, std::uint64_t& baseMicros, Clock::time_point shown,
                  std::uint64_t fileMicros, std::uint64_t playedMicros) {
  std::unique_lock guard(p.lock);
  for (;;) {
    if (p.stopping) return false;
    if (p.paused && p.steps == 0) {
      runCaptureTimeBetween(shown, Clock::time_point::max());
      p.changed.wait(guard);
      // Resumed: the file goes on from where it stands now.
      if (!p.paused) base = std::max(Clock::now(), shown), baseMicros = playedMicros;
      continue;
    }
    if (p.steps > 0) {
      base = std::max(Clock::now(), shown), baseMicros = fileMicros;
      return true;
    }
    if (p.fast) return true;
    const Clock::time_point due = steadyMomentAfter(base, fileMicros - baseMicros);
    if (Clock::now() >= due) return true;
    runCaptureTimeBetween(shown, due);
    p.changed.wait_until(guard, due);
  }
}

// The capture's time stands at the record's own while its bytes are handed on, however late or
// early that is, so a played file's frames carry the file's times.
Clock::time_point handOnAt(Clock::time_point base, std::uint64_t baseMicros, std::uint64_t fileMicros) {
  const Clock::time_point at = steadyMomentAfter(base, fileMicros - baseMicros);
  holdCaptureTimeAt(at);
  return at;
}

void play(Playback& p) {
  const int fd = ::open(p.path.c_str(), O_RDONLY | O_BINARY);
  RawReader reader(fd);
  RawHeader header;
  if (fd < 0 || !reader.readHeader(header)) {
    p.failure = fd < 0 ? "cannot open it" : reader.problem();
    if (fd >= 0) ::close(fd);
    p.finished.store(true);
    requestMainThreadWakeUp();
    return;
  }
  Clock::time_point base = Clock::now();
  std::uint64_t baseMicros = 0, fileMicros = 0, playedMicros = 0;
  Clock::time_point shown = handOnAt(base, baseMicros, fileMicros);
  bool connected = false;
  FrameEndCounter frames;
  RawRecord record;
  RawReader::Next next;
  while ((next = reader.next(record)) == RawReader::Next::Record) {
    fileMicros = record.microsSinceStart;
    if (!waitUntilDue(p, base, baseMicros, shown, fileMicros, playedMicros)) break;
    shown = handOnAt(base, baseMicros, fileMicros);
    playedMicros = fileMicros;
    ++p.records;
    if (record.connectionEnd()) {
      if (connected) {
        noteConnectionClosed();
        if (p.listeners.ended != nullptr) p.listeners.ended();
      }
      frames.connectionEnded();
      connected = false;
      continue;
    }
    if (!connected) {
      startConnection();
      noteConnectionOpened();
      if (p.listeners.connected != nullptr) p.listeners.connected();
      connected = true;
    }
    p.bytes += record.bytes.size();
    // Frame by frame, so that a pause or a step takes effect at a frame's end.
    std::span<const std::uint8_t> rest(record.bytes);
    while (!rest.empty()) {
      const std::uint64_t before = frames.frames();
      const std::size_t piece = frames.takeUntilFrameEnd(rest);
      decodeBytes(rest.data(), piece);
      rest = rest.subspan(piece);
      if (frames.frames() == before) continue;
      {
        std::lock_guard guard(p.lock);
        if (p.steps > 0) --p.steps;
      }
      if (!rest.empty() && !waitUntilDue(p, base, baseMicros, shown, fileMicros, playedMicros)) break;
      shown = handOnAt(base, baseMicros, fileMicros);
    }
  }
  if (next == RawReader::Next::CutRecord) p.cut = true, p.cutOffset = reader.cutOffset();
  if (next == RawReader::Next::Bad) p.failure = reader.problem();
  p.microseconds = playedMicros;
  ::close(fd);
  if (connected) {
    noteConnectionClosed();
    if (p.listeners.ended != nullptr) p.listeners.ended();
  }
  p.finished.store(true);
  requestMainThreadWakeUp();
}

}  // namespace

std::string playedFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool checkPlaybackFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
  if (fd < 0) {
    printLine(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  RawReader reader(fd);
  RawHeader header;
  RawRecord record;
  RawReader::Next next = RawReader::Next::Bad;
  if (reader.readHeader(header))
    while ((next = reader.next(record)) == RawReader::Next::Record) {
    }
  ::close(fd);
  if (next == RawReader::Next::Bad) {
    printLine(stderr, "%s: %s\n", path.c_str(), reader.problem().c_str());
    return false;
  }
  return true;
}

void startPlayback(const std::string& path, bool fast, const PlaybackListeners& listeners) {
  stopPlayback();
  playing = new Playback;
  playing->path = path;
  playing->fast = fast;
  playing->listeners = listeners;
  // A played file has no live line to keep up with: a writer that falls behind holds the playing
  // instead of losing frames, in the window as headless. A stop or a pause is not held up for
  // long: the writer always frees a slot, and the frame's end after it looks at both.
  setCaptureFromPlayedFile(true);
  playing->thread = std::thread(play, std::ref(*playing));
}

void stopPlayback() {
  if (playing == nullptr) return;
  {
    std::lock_guard guard(playing->lock);
    playing->stopping = true;
  }
  playing->changed.notify_all();
  playing->thread.join();
  const Playback& p = *playing;
  // A port opened next is live again.
  setCaptureFromPlayedFile(false);
  followTheSteadyClock();
  std::string line = "Played " + std::to_string(p.bytes) + " bytes in " + std::to_string(p.records) + " records, " +
                     std::to_string(p.microseconds / 1000000) + "." + std::to_string(p.microseconds / 100000 % 10) +
                     " s of " + p.path;
  if (!p.finished.load()) line += ", stopped before its end";
  if (p.cut) line += "; the record at byte " + std::to_string(p.cutOffset) + " is cut short and was left out";
  // On screen as well: a window user started from a menu has no console to read it on.
  tellUser(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
  if (!p.failure.empty()) printLine(stderr, "%s: %s: %s\n", programName, p.path.c_str(), p.failure.c_str());
  delete playing;
  playing = nullptr;
}

void togglePlaybackPause() {
  if (playing == nullptr) return;
  {
    std::lock_guard guard(playing->lock);
    playing->paused = !playing->paused;
    playing->steps = 0;
  }
  playing->changed.notify_all();
}

void stepPlaybackFrame() {
  if (playing == nullptr) return;
  {
    std::lock_guard guard(playing->lock);
    if (!playing->paused) return;
    ++playing->steps;
  }
  playing->changed.notify_all();
}

bool playbackFinished() { return playing != nullptr && playing->finished.load(); }

bool playbackRunning() { return playing != nullptr; }

bool playbackPaused() {
  if (playing == nullptr) return false;
  std::lock_guard guard(playing->lock);
  return playing->paused;
}
