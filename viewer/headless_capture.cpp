#include "viewer/headless_capture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/capture_file.h"
#include "capture/frame_fan_out.h"
#include "stream/screen_stream.h"
#include "viewer/capture_session.h"
#include "viewer/main_thread_wakeup.h"
#include "viewer/port_commands.h"
#include "viewer/program_version.h"
#include "viewer/raw_playback.h"
#include "viewer/stop_signals.h"

namespace {

// What a shell reports for a program a signal ended: a signal that comes before the frames asked
// for is no success.
constexpr int signalledStatusBase = 128;

int waitForTheEnd(const ViewerOptions& options) {
  const std::uint64_t limit = options.frameLimit;
  for (;;) {
    const std::uint64_t frames = framesFannedOut();
    if (limit != 0 && frames >= limit) return headlessDone;
    if (captureFailed()) return headlessFailed;
    if (connectionsClosed() != 0) {
      if (limit != 0)
        std::fprintf(stderr, "%s: the device went away after %llu of %llu frames\n", programName,
                     static_cast<unsigned long long>(frames), static_cast<unsigned long long>(limit));
      else
        std::fprintf(stderr, "%s: the device went away after %llu frames\n", programName,
                     static_cast<unsigned long long>(frames));
      return headlessDeviceWentAway;
    }
    if (const int signal = stopSignalReceived()) {
      if (limit == 0) return headlessDone;
      std::fprintf(stderr, "%s: stopped after %llu of %llu frames\n", programName,
                   static_cast<unsigned long long>(frames), static_cast<unsigned long long>(limit));
      return signalledStatusBase + signal;
    }
    waitForMainThreadWork();
  }
}

int waitForThePlaybacksEnd(const ViewerOptions& options) {
  for (;;) {
    if (options.frameLimit != 0 && framesFannedOut() >= options.frameLimit) return headlessDone;
    if (captureFailed()) return headlessFailed;
    if (playbackFinished()) return headlessDone;
    if (const int signal = stopSignalReceived()) return signalledStatusBase + signal;
    waitForMainThreadWork();
  }
}

}  // namespace

int runHeadlessCapture(const ViewerOptions& options) {
  // No display: the wake-up only answers the worker and the stop signals.
  if (!openMainThreadWakeUp(-1)) {
    std::fprintf(stderr, "%s: cannot create the wake-up event: %s\n", programName, std::strerror(errno));
    return headlessFailed;
  }
  setFanOutWaiterWakeUp(requestMainThreadWakeUp);
  std::string error;
  if (!options.pngDir.empty() && !makeFolder(options.pngDir, error)) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    return headlessFailed;
  }
  catchStopSignals();
  clearFrameStore();
  setFrameEndHandler(fanOutFrame);
  setFrameLimit(options.frameLimit);
  setLineRate(options.baudRate);
  startCapture(options);
  int status = headlessFailed;
  if (!options.playPath.empty()) {
    // Every frame, as fast as it can: the same file always gives the same pictures.
    startPlayback(options.playPath, true, false);
    status = waitForThePlaybacksEnd(options);
  } else if (connectPortNamed(options.port)) {
    status = waitForTheEnd(options);
  }
  disconnectPort();
  finishCapture();
  // A file that failed after the last check still fails the run.
  if (status == headlessDone && captureFailed()) status = headlessFailed;
  return status;
}
