/*
 * Saves the line's bytes to a file through one RawSaver, created at the start and released at the
 * finish. In between, bytes and connection ends are passed straight to it, or dropped when no
 * saving was asked for. A disk failure is told once: by the saver's callback as it happens, or
 * else at the finish.
 */
#include "viewer/saving/line_saving.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "capture/raw_saver.h"
#include "text/user_message.h"
#include "viewer/options/program_version.h"

namespace {

constexpr int refusedStatus = 2;
constexpr int failedStatus = 1;

std::unique_ptr<RawSaver> saver;
std::string savedPath;
std::atomic<bool> stopSaid{false};

// The saver's writer, the moment the disk stops taking the file: said at once, not at the end.
void saySavingStopped(const std::string& reason) {
  tellUser(stderr, "%s: %s: %s; saving stopped, the file ends where the disk stopped taking it\n", programName,
           savedPath.c_str(), reason.c_str());
  stopSaid.store(true);
}

}  // namespace

int startLineSaving(const ViewerOptions& options) {
  if (options.saveRawPath.empty()) return 0;
  std::string error;
  bool refused = false;
  // Set before the saver exists, because its callback prints this path.
  savedPath = options.saveRawPath;
  saver = RawSaver::create(options.saveRawPath, options.force, options.baudRate, error, refused, saySavingStopped);
  if (!saver) {
    printLine(stderr, "%s: %s\n", programName, error.c_str());
    // 2 when the saver refused the request, 1 for any other failure to create it.
    return refused ? refusedStatus : failedStatus;
  }
  printLine(stdout, "Saving the line to %s\n", savedPath.c_str());
  std::fflush(stdout);
  return 0;
}

void saveLineBytes(const std::uint8_t* bytes, std::size_t count) {
  if (saver) saver->take({bytes, count});
}

void saveConnectionEnd() {
  if (saver) saver->connectionEnded();
}

bool finishLineSaving() {
  if (!saver) return true;
  saver->finish();
  const bool whole = saver->failure().empty();
  // Skipped when the callback has already told the user of the failure.
  if (!whole && !stopSaid.load())
    printLine(stderr, "%s: %s: %s; the file ends where the disk stopped taking it\n", programName, savedPath.c_str(),
              saver->failure().c_str());
  printLine(stdout, "Saved %llu bytes, %llu frames, %.1f s to %s\n",
            static_cast<unsigned long long>(saver->bytesSaved()), static_cast<unsigned long long>(saver->framesSaved()),
            saver->secondsSaved(), savedPath.c_str());
  std::fflush(stdout);
  // With the saver gone, later bytes are ignored and a second finish returns true.
  saver.reset();
  return whole;
}
