/*
 * Runs one reference-picture check for the process, on state kept at file scope.
 * screenCheckStartProblem stores the settings, reads the references and only then creates the
 * check; startScreenCheck attaches it to the frames. attendToScreenCheck turns its results into
 * messages, pictures and report cases, and finishScreenCheck detaches it, adds a case for each
 * reference left undecided and writes the report. Without --expect the check stays null and these
 * calls do nothing.
 */
#include "viewer/capturing/screen_check_session.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_time.h"
#include "capture/frame_fan_out.h"
#include "capture/junit_report.h"
#include "capture/png_picture.h"
#include "capture/screen_check.h"
#include "stream/palette.h"
#include "text/number_text.h"
#include "text/user_message.h"

namespace {

// The differing pixels' colour in a .diff.png: no palette colour comes near it.
constexpr std::uint8_t differenceColour[3] = {0xFF, 0x00, 0xFF};
// Every other pixel keeps a third of its colour, so the picture stays readable under the marks.
constexpr int dimDivisor = 3;

std::unique_ptr<ScreenCheck> check;
std::string outputFolder;  // --capture-dir, or empty: beside each reference
std::string junitPath;
double withinSeconds = defaultWithinSeconds;
bool finished = false;  // decided and said
bool filesFailed = false;
// One case per reference, in the references' order: finishScreenCheck takes the size as the index
// of the first undecided one, so a result must add exactly one case.
std::vector<JunitCase> cases;

std::string seconds(double value) { return formatted("%.1f", value); }
// %g drops trailing zeros: 10 gives "10", 2.5 gives "2.5".
std::string within() { return formatted("%g", withinSeconds); }

std::string describe(const PictureDifference& difference) {
  const PictureRect& box = difference.within;
  return groupedThousands(difference.pixels) + (difference.pixels == 1 ? " pixel differs" : " pixels differ") +
         ", within " + std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" +
         std::to_string(box.height);
}

// "REF.png" -> "REF" + suffix, in the output folder or beside the reference.
std::string besideReference(const std::string& reference, const std::string& suffix) {
  // With suffix ".diff.png", "shots/Menu.PNG" becomes "shots/Menu.diff.png", or "Menu.diff.png" in
  // the output folder when one is set. The extension is matched in any case; another one stays in
  // the stem, as does a name that is only ".png".
  std::string stem = reference;
  if (stem.size() > 4) {
    std::string extension = stem.substr(stem.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == ".png") stem.resize(stem.size() - 4);
  }
  if (outputFolder.empty()) return stem + suffix;
  const std::size_t slash = stem.find_last_of("/\\");
  return pathIn(outputFolder, (slash == std::string::npos ? stem : stem.substr(slash + 1)) + suffix);
}

// Empty bytes mean that the encoder failed: `error` then keeps the encoder's reason and no file is
// touched.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  return !bytes.empty() && writeWholeFileReplacing(path, bytes.data(), bytes.size(), error);
}

// The last picture within the reference's size, and the same dimmed with its differing pixels marked.
bool writePictures(const ReferencePicture& reference, const CodePicture& picture, std::string& actualPath,
                   std::string& diffPath) {
  const auto width = static_cast<std::size_t>(reference.width);
  const auto height = static_cast<std::size_t>(reference.height);
  // The shown code goes through this table before it is compared, the wanted one does not: a
  // reference must already hold its codes in the mapped form.
  const std::array<std::uint8_t, 256>& first = firstCodeOfColour();
  std::vector<std::uint8_t> codes(width * height);
  std::vector<std::uint8_t> rgb(width * height * 3);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      // Rows are canvasWidth codes apart in the picture but `width` apart in the reference. For a
      // reference 100 wide, x 5 and y 2 is code 205 there and starts at byte 615 of rgb. The
      // reference must fit within the canvas.
      const std::uint8_t shown = picture.codes[y * canvasWidth + x];
      const std::uint8_t wanted = reference.codes[y * width + x];
      codes[y * width + x] = shown;
      std::uint8_t* pixel = &rgb[(y * width + x) * 3];
      // Ignored pixels are never marked; they are dimmed like those that match.
      if (wanted != ignoredCode && first[shown] != wanted) {
        std::copy(std::begin(differenceColour), std::end(differenceColour), pixel);
        continue;
      }
      const std::uint32_t colour = FramePalette[shown];
      // 0xFFC000 becomes 85, 64, 0. No dimmed channel exceeds 85, so the marks stand out.
      pixel[0] = static_cast<std::uint8_t>(((colour >> 16) & 0xFF) / dimDivisor);
      pixel[1] = static_cast<std::uint8_t>(((colour >> 8) & 0xFF) / dimDivisor);
      pixel[2] = static_cast<std::uint8_t>((colour & 0xFF) / dimDivisor);
    }
  actualPath = besideReference(reference.path, ".actual.png");
  diffPath = besideReference(reference.path, ".diff.png");
  std::string error;
  const int w = reference.width;
  const int h = reference.height;
  // A reference of no pixels has no picture to show: nothing can differ in it.
  if (w == 0 || h == 0) return true;
  // The second picture is tried only after the first was written, so `error` tells of the first
  // failure.
  if (writeFile(actualPath, encodePng(codes.data(), w, h, error), error) &&
      writeFile(diffPath, encodeRgbPng(rgb.data(), w, h, error), error))
    return true;
  tellUser(stderr, "Screen check's pictures not written: %s\n", error.c_str());
  filesFailed = true;
  return false;
}

// Flushed at once, so that a reader of a pipe learns of the match when it happens.
void sayMet(const ScreenCheckResult& result) {
  const std::string& name = check->referencePictures()[result.reference].path;
  tellUser(stdout, "%s matched after %s s (frame %llu)\n", name.c_str(), seconds(result.seconds).c_str(),
           static_cast<unsigned long long>(result.frame));
  std::fflush(stdout);
  cases.push_back({name, result.seconds, JunitCase::Outcome::Passed, "", ""});
}

// The same line goes to stderr and into the report as the failure's message; the pictures' paths
// are added to the details only when writePictures succeeds. result.picture is read even when no
// frame came, so it must be set then too.
void sayNotMet(const ScreenCheckResult& result) {
  const ReferencePicture& reference = check->referencePictures()[result.reference];
  std::string line = reference.path + ": ";
  if (!result.anyFrame)
    line += "not seen within " + within() + " s: " + (result.framesEnded ? "the file held no frame" : "no frame came");
  else if (result.framesEnded)
    line += "not seen before the file ended, " + seconds(result.seconds) + " s into its " + within() +
            " s: " + describe(result.difference);
  else
    line += "not seen within " + within() + " s: " + describe(result.difference);
  tellUser(stderr, "%s\n", line.c_str());
  std::string details = line;
  std::string actualPath, diffPath;
  if (writePictures(reference, *result.picture, actualPath, diffPath)) {
    tellUser(stderr, "The last picture is %s, what differs %s\n", actualPath.c_str(), diffPath.c_str());
    details += "\nThe last picture: " + actualPath + "\nWhat differs: " + diffPath;
  }
  std::fflush(stderr);
  cases.push_back({reference.path, result.seconds, JunitCase::Outcome::Failed, line, details});
}

void writeReport() {
  if (junitPath.empty()) return;
  const std::string report = junitReport("morqa-capture screen check", cases);
  std::string error;
  if (writeWholeFileReplacing(junitPath, report.data(), report.size(), error)) return;
  tellUser(stderr, "JUnit report not written: %s\n", error.c_str());
  filesFailed = true;
}

}  // namespace

std::string screenCheckStartProblem(const ViewerOptions& options) {
  if (options.expectPaths.empty()) return "";
  // Set before the loop, because besideReference reads outputFolder to name the folder tested
  // there.
  outputFolder = options.captureDir;
  junitPath = options.junitPath;
  withinSeconds = options.withinSeconds;
  std::vector<ReferencePicture> references;
  for (const std::string& path : options.expectPaths) {
    std::string error;
    std::optional<ReferencePicture> reference = readReferencePicture(path, error);
    if (!reference) return "--expect " + error;
    for (const PictureRect& area : options.ignoreAreas) ignoreArea(*reference, area);
    // One test serves both pictures: .diff.png goes to the same folder as .actual.png.
    const std::string folder = folderOf(besideReference(path, ".actual.png"));
    if (!folderTakesFiles(folder, error)) return "--expect " + path + ": its pictures cannot be written: " + error;
    references.push_back(std::move(*reference));
  }
  if (!junitPath.empty()) {
    std::string error;
    if (const std::string reason = notAFileReason(junitPath); !reason.empty())
      return "--junit " + junitPath + " " + reason;
    if (!folderTakesFiles(folderOf(junitPath), error)) return "--junit " + error;
  }
  // Created last: after any problem above, check is still null and the later calls have nothing to
  // run.
  check = std::make_unique<ScreenCheck>(std::move(references), std::chrono::duration_cast<CaptureClock::duration>(
                                                                   std::chrono::duration<double>(withinSeconds)));
  return "";
}

void startScreenCheck() {
  if (!check) return;
  // The sink is the object itself, so check must stay alive until finishScreenCheck detaches it.
  attachSink(*check);
}

// Stays true after the check is decided and even after finishScreenCheck, as nothing resets check.
bool screenCheckRunning() { return check != nullptr; }

std::optional<int> attendToScreenCheck(bool framesEnded) {
  if (!check) return std::nullopt;
  // Later wakes get the same status again without asking the check. The last case alone gives it,
  // so a decided check must have added at least one.
  if (finished) return cases.back().outcome == JunitCase::Outcome::Passed ? exitDone : exitNotSeen;
  // The capture's clock: a played file's own time, which runs on between its frames as they were
  // recorded, so a reference runs out at the same moment of the file at any pace.
  check->timeOutAt(captureNow());
  // Comes after timeOutAt, so the check hears of time that has run out before it hears that the
  // frames have ended.
  if (framesEnded) check->endOfFrames();
  // Asked before the results are taken: a check decided by then has handed all of them over, while
  // one that a frame decides in between leaves its last result for the next wake.
  const bool decided = check->decided();
  for (const ScreenCheckResult& result : check->takeResults()) (result.met ? sayMet : sayNotMet)(result);
  if (!decided) return std::nullopt;
  finished = true;
  return cases.back().outcome == JunitCase::Outcome::Passed ? exitDone : exitNotSeen;
}

std::string screenCheckWaitingLine() {
  if (!check) return "";
  const std::optional<ScreenCheck::Waiting> waiting = check->waiting();
  if (!waiting) return "";
  // A file name may hold a newline or another control character, which would break the single
  // line.
  const std::string name = escapedControls(check->referencePictures()[waiting->reference].path);
  if (!waiting->anyFrame) return "Waiting for " + name + ": no frame yet";
  return "Waiting for " + name + ": " + groupedThousands(waiting->difference.pixels) +
         (waiting->difference.pixels == 1 ? " pixel differs" : " pixels differ");
}

void finishScreenCheck() {
  if (!check) return;
  // Detached first, so that no further frame reaches the check while its last results are taken
  // and the rest is filled in.
  detachSink(*check);
  for (const ScreenCheckResult& result : check->takeResults()) (result.met ? sayMet : sayNotMet)(result);
  const auto& references = check->referencePictures();
  const std::size_t firstUndecided = cases.size();
  // Also true when there are no cases yet: the first reference was then the one waited for.
  const bool onePassedLast = cases.empty() || cases.back().outcome == JunitCase::Outcome::Passed;
  for (std::size_t at = firstUndecided; at < references.size(); ++at) {
    const std::string& name = references[at].path;
    // With four references and one passed, the second fails as not seen and the last two are
    // skipped. Had the last case failed, all the remaining ones would be skipped.
    if (at == firstUndecided && onePassedLast) {
      const std::string line = name + ": not seen before the run ended";
      cases.push_back({name, 0, JunitCase::Outcome::Failed, line, line});
    } else {
      cases.push_back({name, 0, JunitCase::Outcome::Skipped, "a reference before it was not met", ""});
    }
  }
  writeReport();
}

// Ask after finishScreenCheck, since writing the report can still set this. It is separate from
// the status of attendToScreenCheck, which a lost file does not change.
bool screenCheckFilesFailed() { return filesFailed; }
