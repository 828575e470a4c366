/*
 * Builds the three lines of text with which a capture without a window reports, from figures its
 * caller has gathered. Nothing here prints or keeps state, so the functions can be called in any
 * order. The status line has two shapes, with and without a frame limit, which share their rate,
 * size and time parts.
 */
#include "viewer/headless/headless_progress.h"

#include <algorithm>
#include <cstdio>

#include "text/counted_words.h"
#include "text/number_text.h"

namespace {

constexpr int barWidth = 20;
constexpr int secondsPerMinute = 60;
constexpr int secondsPerHour = 60 * 60;

std::string sizeText(std::uint64_t bytes) {
  // An empty rounding falls back to the exact count of bytes.
  const std::string rounded = roundedSize(bytes);
  return rounded.empty() ? counted(bytes, "byte") : rounded;
}

// "0:07", "12:30", "1:02:03".
std::string clockText(double seconds) {
  // Fractions are cut, not rounded, and a negative time counts as 0. 3723.9 becomes 3723: 1 hour,
  // 123 / 60 = 2 minutes, 3 seconds, so "1:02:03".
  const long long whole = static_cast<long long>(std::max(seconds, 0.0));
  char text[32];
  if (whole >= secondsPerHour)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / secondsPerHour,
                  whole % secondsPerHour / secondsPerMinute, whole % secondsPerMinute);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / secondsPerMinute, whole % secondsPerMinute);
  return text;
}

}  // namespace

std::string startLine(const HeadlessRun& run) {
  std::string line = "Capturing from " + run.port;
  if (run.frameLimit != 0) line += " until " + counted(run.frameLimit, "frame");
  std::string what;
  if (!run.pngDir.empty()) what = (run.frameLimit == 1 ? "a PNG of it into " : "a PNG of each into ") + run.pngDir;
  if (!run.recordPath.empty()) what += (what.empty() ? "recorded to " : ", recorded to ") + run.recordPath;
  return what.empty() ? line : line + ": " + what;
}

std::string statusLine(const HeadlessRun& run, const ProgressFigures& figures) {
  std::string line;
  const std::string rate = rateFigure(figures.framesPerSecond) + " frames/s";
  const std::string elapsed = clockText(figures.seconds) + " elapsed";
  if (run.frameLimit == 0) {
    line = counted(figures.framesWritten, "frame") + " written";
  } else {
    // Frames written past the limit must not count: `filled` would exceed barWidth, and the
    // negative rest would become a huge size_t.
    const std::uint64_t done = std::min(figures.framesWritten, run.frameLimit);
    // Multiplied before dividing, or the quotient would be 0 until the end: 50 of 200 frames fill
    // 50 * 20 / 200 = 5 places.
    const int filled = static_cast<int>(done * barWidth / run.frameLimit);
    const int percent = static_cast<int>(done * 100 / run.frameLimit);
    line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(barWidth - filled), '.');
    line += "] " + formatted("%3.0f%% ", percent) + std::to_string(done) + " of " + counted(run.frameLimit, "frame") +
            " written";
  }
  line += ", " + rate + ", " + sizeText(figures.bytesReceived) + " received, " + elapsed;
  if (run.frameLimit != 0) {
    const std::uint64_t left = run.frameLimit - std::min(figures.framesWritten, run.frameLimit);
    // With no rate yet there is nothing to divide by. 150 frames left at 50 a second give "0:03
    // left".
    line += figures.framesPerSecond > 0
                ? ", " + clockText(static_cast<double>(left) / figures.framesPerSecond) + " left"
                : ", time left unknown";
  }
  return line;
}

std::string endLine(const HeadlessRun& run, std::uint64_t framesCaptured, double seconds, std::uint64_t pngsWritten,
                    const std::string& pngStem) {
  // The average over the whole run, not the recent rate of the status line.
  const double rate = seconds > 0 ? static_cast<double>(framesCaptured) / seconds : 0;
  std::string line = "Captured " + counted(framesCaptured, "frame") + " in " + formatted("%.1f s", seconds) + " (" +
                     rateFigure(rate) + " frames/s" + ")";
  if (!run.pngDir.empty()) {
    line += "; " + counted(pngsWritten, "frame PNG") + " written";
    if (!pngStem.empty()) line += " as " + pngStem + "NNNNNN.png";
  }
  return line;
}
