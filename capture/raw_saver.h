// --save-raw: every byte the line delivers, with its arrival time, appended to a raw line file
// (capture/raw_format.h) across connections, a connection's end marked by an empty record. The
// link's worker only appends the encoded record to a buffer under a short lock; a writer thread
// of the saver's own puts the buffer on the disk at once, so the link never waits for the disk
// and a kill leaves every record the writer reached, the last perhaps cut. A write the disk
// refuses (a full disk) ends the saving there and then: the file is cut back to its last whole
// record, the failure is handed on at once, later bytes are no longer taken, and the counts say
// what the file holds.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "capture/raw_format.h"

class RawSaver {
 public:
  // The file's rules are every capture file's: an existing one only with `replace`, and then its
  // name is replaced, never written through; folders, FIFOs and devices never. Null with `error`
  // set and `refused` true when the name itself breaks a rule, false when the system failed.
  // `stopped` is called once, on the writer's thread, with the system's reason, when the disk
  // stops taking the file.
  static std::unique_ptr<RawSaver> create(const std::string& path, bool replace, std::uint32_t baudRate,
                                          std::string& error, bool& refused,
                                          std::function<void(const std::string& reason)> stopped = {});
  ~RawSaver();
  RawSaver(const RawSaver&) = delete;
  RawSaver& operator=(const RawSaver&) = delete;

  // The link's worker: a run of bytes as read, and the end of a connection.
  void take(std::span<const std::uint8_t> bytes);
  void connectionEnded();

  // Writes what is buffered and ends the writer; the file stays as written. Once.
  void finish();

  // After finish(): what the file holds.
  std::uint64_t bytesSaved() const { return held.bytes; }
  std::uint64_t framesSaved() const { return held.frames; }
  double secondsSaved() const { return static_cast<double>(held.micros) / 1e6; }
  // Empty unless a write failed: the system's reason.
  const std::string& failure() const { return writeFailure; }

 private:
  using Clock = std::chrono::steady_clock;
  // The file up to the end of a record, and the line's bytes, frames and time it holds there.
  struct Saved {
    std::uint64_t fileEnd = 0;
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    std::uint64_t micros = 0;
  };

  RawSaver(int fd, Clock::time_point start, std::function<void(const std::string&)> stopped);
  void appendRecord(std::span<const std::uint8_t> bytes);
  void run();
  // Writes `writing` at the file's end and moves `held` on to the last record it holds whole;
  // false, with writeFailure set, where the disk stopped.
  bool writeOut(const std::vector<std::uint8_t>& writing, const std::vector<Saved>& ends);

  int fd;
  const Clock::time_point started;
  std::function<void(const std::string&)> stoppedHandler;
  // The link's worker's, as taken.
  std::uint64_t lastMicros = 0;  // of the last record, since the start
  std::uint64_t bytes = 0;
  FrameEndCounter frames;
  std::atomic<bool> stopped{false};

  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::uint8_t> pending;
  // Where each record in `pending` ends, with the counts after it.
  std::vector<Saved> pendingEnds;
  bool finishing = false;
  std::thread writer;
  // The writer's, read after it has ended.
  Saved held;
  std::string writeFailure;
};

// Per system (linux/raw_file.cpp, win32/raw_file.cpp): the file created under the rules above.
int createRawFile(const std::string& path, bool replace, std::string& error, bool& refused);
// False, with the system's reason, when what was written may not all be on the disk.
bool closeRawFile(int fd, std::string& error);
