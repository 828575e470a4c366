// --png-dir: a frame sink that writes the picture after every frame pushed as a PNG named
// morqa-YYYYMMDD-HHMMSS-NNNNNN.png. The stamp is the run's start, the same for all its files, and
// NNNNNN the frame's number in the run from 000001 (more digits only past 999,999), so that byte
// order is frame order. When the folder already holds a file of that stem (two runs started in
// the same second), the run takes morqa-YYYYMMDD-HHMMSS-2-, -3- ... and never writes over a file.
//
// Pictures are encoded on several threads at once, as many as the processor has to spare (up to
// mostEncoders), and written by one more in frame order. Files are flushed to the disk in batches
// and each is published under its name only once its batch is flushed, so a name never holds half
// a PNG. push() never drops a frame: when every slot is taken it waits for one, so that the link
// stops taking bytes until the writers catch up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/frame_sink.h"

class PngSeries : public FrameSink {
 public:
  // With `listEachFile` every file's path is printed on standard output once it is published.
  PngSeries(std::string folder, std::chrono::system_clock::time_point runStart, bool listEachFile);
  ~PngSeries() override;
  PngSeries(const PngSeries&) = delete;
  PngSeries& operator=(const PngSeries&) = delete;

  void open(const CodePicture&, CaptureClock::time_point) override {}
  void push(const CapturedFrame& frame) override;
  void close(CaptureClock::time_point) override {}

  // Once no push can come any more: waits until every picture pushed is written and published.
  void finish();
  // Whether a picture could not be written.
  bool failed() const { return failure.load(std::memory_order_acquire); }
  // Files published so far.
  std::uint64_t written() const { return published.load(std::memory_order_acquire); }
  // "DIR/morqa-YYYYMMDD-HHMMSS-" (or "...-2-"): what the file names start with, once the first
  // is published; empty before.
  std::string stem() const;

  // Measured (bench row 10c): past four, more encoders did not raise the rate at a
  // pseudo-terminal's full speed, which four keep up with even for noise.
  static constexpr unsigned mostEncoders = 4;

 private:
  struct Slot;
  struct Written;
  void encodeInTurn();
  void writeInOrder();
  void publishBatch(std::vector<Written>& batch);
  bool publishFirst(Written& file, std::string& error);
  void fail(const std::string& reason);

  const std::string folder;
  const std::string baseStem;  // morqa-YYYYMMDD-HHMMSS
  const bool listEachFile;

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Slot> slots;   // a ring: frame n lives in slot (n - 1) % size
  std::uint64_t pushed = 0;  // frames numbered so far
  std::uint64_t nextToEncode = 1;
  std::uint64_t nextToWrite = 1;
  bool finishing = false;
  std::vector<std::thread> threads;

  // Writer side.
  int runNumber = 0;  // 1 for the plain stem, n for stem-n-
  std::string chosenStem;
  std::uint64_t failures = 0;

  mutable std::mutex stemLock;
  std::string publishedStem;
  std::atomic<bool> failure{false};
  std::atomic<std::uint64_t> published{0};
};
