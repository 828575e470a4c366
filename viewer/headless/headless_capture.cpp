#include "viewer/headless/headless_capture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include "capture/frame_fan_out.h"
#include "stream/line_counts.h"
#include "stream/screen_stream.h"
#include "text/counted_words.h"
#include "text/user_message.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/capturing/screen_check_session.h"
#include "viewer/connection/port_commands.h"
#include "viewer/headless/headless_progress.h"
#include "viewer/headless/terminal_status.h"
#include "viewer/options/exit_status.h"
#include "viewer/options/program_version.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/process/stop_signals.h"

namespace {

using Clock = std::chrono::steady_clock;

// At most four times a second: a terminal that redraws faster only flickers.
constexpr auto statusInterval = std::chrono::milliseconds(250);
// The rate shown is that of about the last second.
constexpr auto rateSpan = std::chrono::seconds(1);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::uint64_t framesWritten(const ViewerOptions& options) {
  return options.pngDir.empty() ? framesFannedOut() : framePngsWritten();
}

class StatusLine {
 public:
  StatusLine(const HeadlessRun& run, Clock::time_point start) : run(run), start(start) {
    shown = startTerminalStatus();
  }

  // Main thread, after every wake.
  void update(const ViewerOptions& options) {
    const auto now = Clock::now();
    if (!shown || now - lastDrawn < statusInterval) return;
    lastDrawn = now;
    const std::uint64_t frames = framesWritten(options);
    samples.push_back({now, frames});
    while (samples.size() > 2 && now - samples[1].when >= rateSpan) samples.pop_front();
    const double span = std::chrono::duration<double>(now - samples.front().when).count();
    const double rate = span > 0 ? static_cast<double>(frames - samples.front().frames) / span : 0;
    showTerminalStatus(statusLine(run, {frames, lineTotals().bytes, secondsSince(start), rate}));
  }

  void end() {
    if (shown) endTerminalStatus();
    shown = false;
  }

 private:
  struct Sample {
    Clock::time_point when;
    std::uint64_t frames;
  };
  const HeadlessRun& run;
  const Clock::time_point start;
  bool shown = false;
  Clock::time_point lastDrawn{};
  std::deque<Sample> samples;
};

// What ended the run decides its status (viewer/options/exit_status.h).
int waitForTheEnd(const ViewerOptions& options, StatusLine& status) {
  const std::uint64_t limit = options.frameLimit;
  for (;;) {
    const std::uint64_t frames = framesFannedOut();
    if (limit != 0 && frames >= limit) return exitDone;
    if (const auto checked = attendToScreenCheck(false)) return *checked;
    if (const int signal = stopSignalReceived()) {
      if (screenCheckRunning()) return exitSignalBase + signal;
      if (limit == 0) return exitDone;
      printLine(stderr, "%s: stopped after %llu of %s\n", programName, static_cast<unsigned long long>(frames),
                counted(limit, "frame").c_str());
      return exitSignalBase + signal;
    }
    if (connectionsClosed() != 0) {
      if (limit != 0)
        printLine(stderr, "%s: the device went away after %llu of %s\n", programName,
                  static_cast<unsigned long long>(frames), counted(limit, "frame").c_str());
      else
        printLine(stderr, "%s: the device went away after %s\n", programName, counted(frames, "frame").c_str());
      return exitDeviceGone;
    }
    status.update(options);
    waitForMainThreadWork();
  }
}

// A file played ends with its last record; a capture that fails on the way fails the run at its
// end, as a port's does.
int waitForThePlaybacksEnd(const ViewerOptions& options, StatusLine& status) {
  for (;;) {
    if (options.frameLimit != 0 && framesFannedOut() >= options.frameLimit) return exitDone;
    const bool finished = playbackFinished();
    if (const auto checked = attendToScreenCheck(finished)) return *checked;
    if (finished) return exitDone;
    if (const int signal = stopSignalReceived()) return exitSignalBase + signal;
    status.update(options);
    waitForMainThreadWork();
  }
}

}  // namespace

int runHeadlessCapture(const ViewerOptions& options) {
  // No display: the wake-up only answers the worker and the stop signals.
  if (!openMainThreadWakeUp(windowless)) {
    printLine(stderr, "%s: cannot create the wake-up event: %s\n", programName, std::strerror(errno));
    return exitFailed;
  }
  setFanOutWaiterWakeUp(requestMainThreadWakeUp);
  clearFrameStore();
  setFrameEndHandler(fanOutFrame);
  setFrameLimit(options.frameLimit);
  setLineRate(options.baudRate);
  startCapture(options);
  startScreenCheck();
  const bool playing = !options.playPath.empty();
  const HeadlessRun run{playing ? options.playPath : options.port, options.frameLimit, options.pngDir,
                        options.recordPath};
  int status = exitFailed;
  const auto start = Clock::now();
  bool connected = false;
  {
    StatusLine statusLine(run, start);
    if (playing || connectPortNamed(options.port)) {
      connected = true;
      printLine(stdout, "%s\n", startLine(run).c_str());
      std::fflush(stdout);
      if (playing) {
        // Every frame, as fast as it can: the same file always gives the same pictures.
        startPlayback(options.playPath, true);
        status = waitForThePlaybacksEnd(options, statusLine);
      } else {
        status = waitForTheEnd(options, statusLine);
      }
    }
    stopPlayback();
    disconnectPort();
    finishCapture();
    statusLine.end();
    finishScreenCheck();
  }
  // A capture that was not written whole fails a run that otherwise succeeded; a run that ended
  // early says why instead.
  if (status == exitDone && captureFailed()) status = exitFailed;
  if (connected) {
    printLine(stdout, "%s\n",
              endLine(run, framesFannedOut(), secondsSince(start), framePngsWritten(), framePngStem()).c_str());
    std::fflush(stdout);
  }
  return status;
}
