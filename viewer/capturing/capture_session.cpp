/*
 * Checks whether a run's captures can start, then owns the objects that make them and connects
 * them to the frame fan-out. captureStartProblem returns the first problem as text, or an empty
 * string; startCapture then creates the objects, and the key functions work on two of them.
 * finishCapture disconnects and finishes them but keeps them alive, so results can still be read.
 * Two flags, for a run without a window and for a played file, together decide whether frame
 * producers may wait.
 */
#include "viewer/capturing/capture_session.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "capture/capture_file.h"
#include "capture/frame_fan_out.h"
#include "capture/png_series.h"
#include "capture/recorder.h"
#include "capture/screenshot_taker.h"
#include "text/user_message.h"

namespace {

std::unique_ptr<Recorder> recorderForEveryConnection;
std::unique_ptr<PngSeries> pngOfEveryFrame;
std::unique_ptr<ScreenshotTaker> screenshotTaker;
std::unique_ptr<Recorder> keyRecorder;
bool windowless = false;
bool fromPlayedFile = false;

// Run again whenever either flag may have changed, since the answer depends on both: a windowless
// run keeps waiting on after a played file ends, while a run with a window goes back to not
// waiting. Null checks allow a call before startCapture, which applies the stored flag later.
void letProducersWaitWhereNothingIsLive() {
  const bool wait = windowless || fromPlayedFile;
  for (auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder) recorder->setProducersWait(wait);
  if (screenshotTaker) screenshotTaker->setProducersWait(wait);
}

// Returns an empty string when the folder is usable. With `make` false a missing folder is not
// created, only tested; with it true, a failure to make it skips the test, so `error` keeps the
// first reason.
std::string folderProblem(const std::string& option, const std::string& folder, bool make) {
  std::string error;
  if ((make && !makeFolder(folder, error)) || !folderTakesFiles(folder, error)) return option + " " + error;
  return "";
}

// Empty when there is nothing left to make. It is cleared only on success, which is what makes a
// later key press retry.
std::string folderToMake;

// The keys' folder, before the first capture that needs it, and the folders above it. One that
// cannot be made is said (the error names it and why), the capture's own error follows, and the
// next key tries again.
void makeKeysFolder() {
  if (folderToMake.empty()) return;
  std::string error;
  if (makeFolder(folderToMake, error))
    folderToMake.clear();
  else
    tellUser(stderr, "Cannot make the folder %s\n", error.c_str());
}

}  // namespace

// Two captures given one name would write over each other while running: refused before anything is
// made, whatever the name's other faults.
std::string sharedNameProblem(const ViewerOptions& options) {
  // An option that was not given has an empty path and takes part in no comparison.
  const std::pair<const char*, const std::string*> named[] = {
      {"--record", &options.recordPath}, {"--save-raw", &options.saveRawPath}, {"--png-dir", &options.pngDir}};
  for (std::size_t i = 0; i < std::size(named); ++i)
    for (std::size_t j = i + 1; j < std::size(named); ++j) {
      const std::string &first = *named[i].second, &second = *named[j].second;
      if (!first.empty() && !second.empty() && sameFileOrFolder(first, second))
        return std::string(named[i].first) + " " + first + " and " + named[j].first + " " + second +
               " lead to the same place: give each a name of its own";
    }
  return "";
}

// The order matters: the checks that can create folders come last, so a bad recording name or an
// existing recording is refused before anything is made. A later failure does not remove a folder
// made by an earlier check.
std::string captureStartProblem(const ViewerOptions& options) {
  if (std::string problem = sharedNameProblem(options); !problem.empty()) return problem;
  const std::string& record = options.recordPath;
  if (!record.empty()) {
    if (std::string problem = recordingNameProblem(record); !problem.empty()) return problem;
    if (const std::string reason = notAFileReason(record); !reason.empty())
      return record + " " + reason + ": a recording is only ever put where a file or nothing is";
    if (!options.force && fileExists(record)) return record + " already exists (give --force to replace it)";
    // The recording's parent folder must already exist, unlike the two capture folders below,
    // which are made on demand.
    if (std::string problem = folderProblem("--record", folderOf(record), false); !problem.empty()) return problem;
  }
  if (!options.captureDir.empty())
    if (std::string problem = folderProblem("--capture-dir", options.captureDir, true); !problem.empty())
      return problem;
  if (!options.pngDir.empty())
    if (std::string problem = folderProblem("--png-dir", options.pngDir, true); !problem.empty()) return problem;
  return "";
}

// With `makeFolderFirst` the keys' folder is only remembered here and made at the first key press,
// so a run without captures leaves no empty folder. Must come before the key functions, which use
// their objects unchecked.
void startCapture(const ViewerOptions& options, bool makeFolderFirst) {
  if (makeFolderFirst) folderToMake = options.captureDir;
  screenshotTaker = std::make_unique<ScreenshotTaker>(options.captureDir);
  keyRecorder = std::make_unique<Recorder>("", false, options.captureDir);
  if (!options.recordPath.empty()) {
    recorderForEveryConnection = std::make_unique<Recorder>(options.recordPath, options.force, "");
    setSinkForEveryConnection(recorderForEveryConnection.get());
  }
  if (!options.pngDir.empty()) {
    // The run starts now: its stamp names every file of it.
    pngOfEveryFrame = std::make_unique<PngSeries>(options.pngDir, std::chrono::system_clock::now(), options.verbose);
    attachSink(*pngOfEveryFrame);
  }
  windowless = options.noWindow;
  // Comes after the objects are created, so that a setCaptureFromPlayedFile call made earlier
  // reaches them too.
  letProducersWaitWhereNothingIsLive();
}

void setCaptureFromPlayedFile(bool played) {
  fromPlayedFile = played;
  letProducersWaitWhereNothingIsLive();
}

void takeScreenshot() {
  makeKeysFolder();
  captureCurrentPicture(*screenshotTaker);
}

void toggleRecording() {
  // Stopping returns before makeKeysFolder, since only a new recording may need the folder.
  if (isAttached(*keyRecorder)) {
    detachSink(*keyRecorder);
    return;
  }
  makeKeysFolder();
  if (!attachSinkForConnection(*keyRecorder)) tellUser(stderr, "Not recording: no port is connected\n");
}

// True for either kind of recording; the PNG series does not count. Before startCapture it is
// false.
bool recordingRunning() {
  return (keyRecorder && isAttached(*keyRecorder)) ||
         (recorderForEveryConnection && isAttached(*recorderForEveryConnection));
}

// Objects that were never created count as not failed.
bool captureFailed() {
  for (const auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder && recorder->failed()) return true;
  return (pngOfEveryFrame && pngOfEveryFrame->failed()) || (screenshotTaker && screenshotTaker->failed());
}

std::uint64_t framePngsWritten() { return pngOfEveryFrame ? pngOfEveryFrame->written() : 0; }

std::string framePngStem() { return pngOfEveryFrame ? pngOfEveryFrame->stem() : ""; }

// All sinks are disconnected before the first finish() call, so the recorders are finished only
// after they have been taken off the fan-out.
void finishCapture() {
  setSinkForEveryConnection(nullptr);
  if (pngOfEveryFrame) detachSink(*pngOfEveryFrame);
  if (keyRecorder) detachSink(*keyRecorder);
  for (auto* recorder : {recorderForEveryConnection.get(), keyRecorder.get()})
    if (recorder) recorder->finish();
  if (pngOfEveryFrame) pngOfEveryFrame->finish();
  if (screenshotTaker) screenshotTaker->finish();
}
