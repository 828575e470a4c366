// --save-raw: every byte the line delivers, with its arrival time, appended to a raw line file
// (capture/raw_format.h) across connections, a connection's end marked by an empty record. The
// link's worker only appends the encoded record to a buffer under a short lock; a writer thread
// of the saver's own puts the buffer on the disk at once, so the link never waits for the disk
// and a kill leaves every record the writer reached, the last perhaps cut.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
  static std::unique_ptr<RawSaver> create(const std::string& path, bool replace, std::uint32_t baudRate,
                                          std::string& error, bool& refused);
  ~RawSaver();
  RawSaver(const RawSaver&) = delete;
  RawSaver& operator=(const RawSaver&) = delete;

  // The link's worker: a run of bytes as read, and the end of a connection.
  void take(std::span<const std::uint8_t> bytes);
  void connectionEnded();

  // Writes what is buffered and ends the writer; the file stays as written. Once.
  void finish();

  // After finish().
  std::uint64_t bytesSaved() const { return bytes; }
  std::uint64_t framesSaved() const { return frames.frames(); }
  double secondsSaved() const { return static_cast<double>(lastMicros) / 1e6; }
  // Empty unless a write failed: the system's reason.
  const std::string& failure() const { return writeFailure; }

 private:
  using Clock = std::chrono::steady_clock;
  RawSaver(int fd, Clock::time_point start);
  void appendRecord(std::span<const std::uint8_t> bytes);
  void run();

  int fd;
  const Clock::time_point started;
  std::uint64_t lastMicros = 0;  // of the last record, since the start
  std::uint64_t bytes = 0;
  FrameEndCounter frames;

  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::uint8_t> pending;
  bool finishing = false;
  std::thread writer;
  std::string writeFailure;
};

// Per system (linux/raw_file.cpp, win32/raw_file.cpp): the file created under the rules above.
int createRawFile(const std::string& path, bool replace, std::string& error, bool& refused);
// False, with the system's reason, when what was written may not all be on the disk.
bool closeRawFile(int fd, std::string& error);
