#include "capture/png_series.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "capture/capture_file.h"
#include "capture/local_time.h"
#include "capture/png_picture.h"
#include "text/counted_words.h"
#include "text/user_message.h"

namespace {

// Enough for every encoder to have one picture in hand and as many more waiting.
constexpr unsigned slotsPerEncoder = 4;
// A batch is flushed once it holds this many files, or once its first is this old: at full speed
// one flush serves dozens of files, and at the line's speed a file still appears at once.
constexpr std::size_t batchFiles = 64;
constexpr auto batchAge = std::chrono::milliseconds(250);
constexpr int mostRunsOfOneSecond = 10000;
constexpr std::size_t leastNumberDigits = 6;

unsigned encoderCount() {
  // One processor is left to the decoding thread and the writer.
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, PngSeries::mostEncoders);
}

std::string numbered(const std::string& stem, std::uint64_t number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(number));
  return stem + digits + ".png";
}

// Whether `name` is one of the numbered files of `stem`: the stem, six digits or more, ".png".
bool isNumberedFileOf(const std::string& name, const std::string& stem) {
  if (!name.starts_with(stem) || !name.ends_with(".png")) return false;
  const std::string_view number(name.data() + stem.size(), name.size() - stem.size() - 4);
  return number.size() >= leastNumberDigits &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> namesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().filename().string());
  return names;
}

}  // namespace

struct PngSeries::Slot {
  enum class State : std::uint8_t { Free, Filled, Encoding, Encoded };
  State state = State::Free;
  CodePicture picture;
  std::vector<std::uint8_t> png;
  std::string error;
};

struct PngSeries::Written {
  std::uint64_t number;
  std::unique_ptr<PendingFile> file;
};

PngSeries::PngSeries(std::string folder, std::chrono::system_clock::time_point runStart, bool listEachFile)
    : folder(std::move(folder)), baseStem(captureSecondStem(runStart)), listEachFile(listEachFile) {
  const unsigned encoders = encoderCount();
  slots = std::vector<Slot>(encoders * slotsPerEncoder);
  for (unsigned i = 0; i < encoders; ++i) threads.emplace_back(&PngSeries::encodeInTurn, this);
  threads.emplace_back(&PngSeries::writeInOrder, this);
}

PngSeries::~PngSeries() { finish(); }

void PngSeries::push(const CapturedFrame& frame) {
  std::unique_lock guard(lock);
  const std::uint64_t number = ++pushed;
  Slot& slot = slots[(number - 1) % slots.size()];
  // The writers always move on while a slot is taken, so this wait ends.
  changed.wait(guard, [&] { return slot.state == Slot::State::Free; });
  guard.unlock();
  // Free and numbered: no other thread touches it until it is marked filled.
  std::memcpy(slot.picture.codes, frame.picture.codes, sizeof slot.picture.codes);
  guard.lock();
  slot.state = Slot::State::Filled;
  changed.notify_all();
}

void PngSeries::encodeInTurn() {
  std::unique_lock guard(lock);
  for (;;) {
    changed.wait(guard, [&] {
      return (nextToEncode <= pushed && slots[(nextToEncode - 1) % slots.size()].state == Slot::State::Filled) ||
             (finishing && nextToEncode > pushed);
    });
    if (nextToEncode > pushed) return;
    Slot& slot = slots[(nextToEncode++ - 1) % slots.size()];
    slot.state = Slot::State::Encoding;
    guard.unlock();
    slot.error.clear();
    slot.png = encodePng(slot.picture.codes, canvasWidth, canvasHeight, slot.error);
    guard.lock();
    slot.state = Slot::State::Encoded;
    changed.notify_all();
  }
}

void PngSeries::writeInOrder() {
  std::vector<Written> batch;
  auto batchStarted = std::chrono::steady_clock::now();
  std::unique_lock guard(lock);
  for (;;) {
    const auto ready = [&] {
      return (nextToWrite <= pushed && slots[(nextToWrite - 1) % slots.size()].state == Slot::State::Encoded) ||
             (finishing && nextToWrite > pushed);
    };
    if (batch.empty())
      changed.wait(guard, ready);
    else if (!changed.wait_until(guard, batchStarted + batchAge, ready)) {
      guard.unlock();
      publishBatch(batch);
      guard.lock();
      continue;
    }
    if (nextToWrite > pushed) break;
    Slot& slot = slots[(nextToWrite - 1) % slots.size()];
    const std::uint64_t number = nextToWrite++;
    std::vector<std::uint8_t> png;
    png.swap(slot.png);
    const std::string encodingError = slot.error;
    slot.state = Slot::State::Free;
    changed.notify_all();
    guard.unlock();

    std::string error = encodingError;
    auto file = std::make_unique<PendingFile>();
    if (!png.empty() && file->create(folder, error) && file->write(png.data(), png.size(), error)) {
      if (batch.empty()) batchStarted = std::chrono::steady_clock::now();
      batch.push_back({number, std::move(file)});
    } else {
      fail(error);
    }
    if (batch.size() >= batchFiles || std::chrono::steady_clock::now() - batchStarted >= batchAge) publishBatch(batch);
    guard.lock();
  }
  guard.unlock();
  publishBatch(batch);
}

void PngSeries::publishBatch(std::vector<Written>& batch) {
  if (batch.empty()) return;
  std::string error;
  if (!syncFolderFiles(folder, error)) {
    // Unflushed, they are not published: their temporary files go with them.
    for (std::size_t i = 0; i < batch.size(); ++i) fail(error);
    batch.clear();
    return;
  }
  for (Written& written : batch) {
    bool taken = false;
    const bool done = runNumber == 0
                          ? publishFirst(written, error)
                          : written.file->publishFlushedAs(numbered(chosenStem, written.number), taken, error);
    if (!done) {
      fail(taken ? numbered(chosenStem, written.number) + ": a file of that name appeared meanwhile" : error);
      continue;
    }
    published.fetch_add(1, std::memory_order_acq_rel);
    if (listEachFile) {
      printLine(stdout, "%s\n", numbered(chosenStem, written.number).c_str());
      std::fflush(stdout);
    }
  }
  batch.clear();
}

// The run's stem is the first one of which the folder holds no file, and the first file claims
// it: a run that started in the same second and claimed it first moves this one on to the next.
bool PngSeries::publishFirst(Written& written, std::string& error) {
  const std::vector<std::string> names = namesInFolder(folder);
  for (int run = 1; run <= mostRunsOfOneSecond; ++run) {
    const std::string name = baseStem + "-" + (run == 1 ? "" : std::to_string(run) + "-");
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return isNumberedFileOf(n, name); }))
      continue;
    const std::string stem = pathIn(folder, name);
    bool taken = false;
    if (written.file->publishFlushedAs(numbered(stem, written.number), taken, error)) {
      runNumber = run;
      chosenStem = stem;
      std::lock_guard guard(stemLock);
      publishedStem = stem;
      return true;
    }
    if (!taken) return false;
  }
  error = pathIn(folder, baseStem) + "-: every run up to -" + std::to_string(mostRunsOfOneSecond) + "- is taken";
  return false;
}

void PngSeries::fail(const std::string& reason) {
  if (failures++ == 0) printLine(stderr, "Frame PNG not saved: %s\n", reason.c_str());
  failure.store(true, std::memory_order_release);
}

void PngSeries::finish() {
  {
    std::lock_guard guard(lock);
    finishing = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads)
    if (thread.joinable()) thread.join();
  threads.clear();
  if (failures > 1) printLine(stderr, "Not saved in all: %s\n", counted(failures, "frame PNG").c_str());
  failures = 0;
}

std::string PngSeries::stem() const {
  std::lock_guard guard(stemLock);
  return publishedStem;
}
