// What the capture's file calls do alike on every system, over the calls each system provides.
#include "capture/capture_file.h"

#include "capture/file_call_time.h"

bool PendingFile::write(const void* data, std::size_t size, std::string& error) {
  if (writeAt(fd, 0, data, size, error)) return true;
  error = temporaryPath + ": " + error;
  return false;
}

namespace {

thread_local std::chrono::nanoseconds timeInFileCalls{0};

}  // namespace

std::chrono::nanoseconds fileCallTimeOfThisThread() { return timeInFileCalls; }

FileCallTimer::~FileCallTimer() { timeInFileCalls += std::chrono::steady_clock::now() - start; }
