// What the capture's file calls do alike on every system, over the calls each system provides:
// the one policy for free names.
#include "capture/capture_file.h"

#include "capture/file_call_time.h"

#include <chrono>
#include <filesystem>

namespace {

// "stem, stem-2, ... stem-10000": past that the folder is taken to be full of our files.
constexpr int mostNameTries = 10000;

}  // namespace

bool sameFileOrFolder(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  // The error is not looked at: a name that is not there makes equivalent() answer false, and the
  // comparison of places below decides.
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  // Not both there: the places they would be made at. A name that cannot be followed is compared
  // as given.
  std::error_code errorA, errorB;
  const fs::path placeA = fs::weakly_canonical(fs::absolute(a, errorA), errorA);
  const fs::path placeB = fs::weakly_canonical(fs::absolute(b, errorB), errorB);
  if (errorA || errorB) return samePathName(a, b);
  // "folder/" is the folder.
  const auto whole = [](const fs::path& place) {
    // A path ending in a separator has no file name, so "shots/" becomes "shots" before the two
    // are compared.
    return (place.has_filename() ? place : place.parent_path()).string();
  };
  return samePathName(whole(placeA), whole(placeB));
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  // A separator at the very start is the root and is kept: "/a.png" gives "/", while "shots/a.png"
  // gives "shots".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// Appends at the file's own count of bytes, not at a descriptor position. What is written directly
// through descriptor() is not counted, so mixing the two would overwrite it.
bool PendingFile::write(const void* data, std::size_t size, std::string& error) {
  if (!writeAt(fd, length, data, size, error)) {
    // A file with no name yet is reported by its folder, or "." for the current one.
    error = (temporaryPath.empty() ? (folder.empty() ? "." : folder) : temporaryPath) + ": " + error;
    return false;
  }
  // Counted only after success, so a write that failed leaves the next one at the same offset.
  length += size;
  return true;
}

bool PendingFile::publishUnderFreeName(const std::string& stem, const std::string& extension, std::string& chosen,
                                       std::string& error) {
  // The flush comes before any name is tried, so no name appears on contents that failed to reach
  // the disk.
  if (!flush(error)) return false;
  // The attempt to take a name is itself the test of whether it is free. Stem "shot" with ".png"
  // tries shot.png, shot-2.png, shot-3.png; only Taken moves on, since another number would not
  // cure a failure.
  for (int n = 1; n <= mostNameTries; ++n) {
    chosen = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    const Naming naming = tryName(chosen, false, error);
    if (naming == Naming::Done) return true;
    if (naming == Naming::Failed) return false;
  }
  error = stem + extension + ": every name up to -" + std::to_string(mostNameTries) + " is taken";
  return false;
}

bool PendingFile::publishAs(const std::string& path, std::string& error) {
  if (!flush(error)) return false;
  switch (tryName(path, false, error)) {
    case Naming::Done:
      return true;
    case Naming::Taken:
      error = path + ": already exists";
      return false;
    case Naming::Failed:
      break;
  }
  return false;
}

bool PendingFile::publishFlushedAs(const std::string& path, bool& taken, std::string& error) {
  const FileCallTimer timed;
  // Where syncFolderFiles already flushes the files, a second flush for each would cost the batch
  // its gain. Elsewhere this is the flush that must come before the name.
  if (!folderSyncFlushesFiles && !flush(error)) return false;
  const Naming naming = tryName(path, false, error);
  // Set on both outcomes of the naming, so the caller can tell a taken name, worth another try,
  // from a real failure.
  taken = naming == Naming::Taken;
  if (taken) error = path + ": already exists";
  return naming == Naming::Done;
}

bool PendingFile::publishReplacing(const std::string& path, std::string& error) {
  return flush(error) && tryName(path, true, error) == Naming::Done;
}

namespace {

// One account per thread, so a timer needs no argument to find its writer. While it is null,
// timers on that thread count nothing.
thread_local WriterTime* fileCallAccount = nullptr;

std::int64_t nowInNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void WriterTime::startWork() { busySince.store(nowInNanoseconds(), std::memory_order_relaxed); }

void WriterTime::endWork() {
  // Taking the start and setting it to 0 is one step, so a finished stretch is not still counted
  // as running once its time is added.
  busyDone.fetch_add(nowInNanoseconds() - busySince.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
}

void WriterTime::soFar(double& busy, double& inFileCalls) const {
  const std::int64_t now = nowInNanoseconds();
  const std::int64_t work = busySince.load(std::memory_order_relaxed);
  const std::int64_t call = fileCallSince.load(std::memory_order_relaxed);
  // Finished work plus the stretch in hand: 300 done and work begun at 1000, read at 1200, gives
  // 500. A start of 0 means nothing is running.
  busy = static_cast<double>(busyDone.load(std::memory_order_relaxed) + (work != 0 ? now - work : 0));
  inFileCalls = static_cast<double>(fileCallsDone.load(std::memory_order_relaxed) + (call != 0 ? now - call : 0));
}

void countFileCallsOfThisThreadIn(WriterTime* account) { fileCallAccount = account; }

FileCallTimer::FileCallTimer() : account(fileCallAccount) {
  // The start is kept here for the final sum and in the account for soFar, which can then count a
  // call that has not returned.
  if (account) account->fileCallSince.store(start = nowInNanoseconds(), std::memory_order_relaxed);
}

FileCallTimer::~FileCallTimer() {
  if (!account) return;
  account->fileCallSince.store(0, std::memory_order_relaxed);
  account->fileCallsDone.fetch_add(nowInNanoseconds() - start, std::memory_order_relaxed);
}

bool writeWholeFileReplacing(const std::string& path, const void* data, std::size_t size, std::string& error) {
  PendingFile file;
  // The chain stops at the first step that fails, with that step's error. The file is made in the
  // target's own folder, so the final move stays within it.
  return file.create(folderOf(path), error) && file.write(data, size, error) && file.publishReplacing(path, error) &&
         file.close(error);
}
