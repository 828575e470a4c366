// What a capture with no window tells its user: the start line, the status line a terminal shows
// while it runs (rewritten in place, viewer/headless/terminal_status.h) and the end line. Pure text: the
// headless capture gathers the figures and prints.
#pragma once

#include <cstdint>
#include <string>

struct HeadlessRun {
  std::string port;
  std::uint64_t frameLimit = 0;  // 0: none
  std::string pngDir;            // empty: no PNGs
  std::string recordPath;        // empty: no recording
};

struct ProgressFigures {
  std::uint64_t framesWritten = 0;
  std::uint64_t bytesReceived = 0;
  double seconds = 0;          // since the capture started
  double framesPerSecond = 0;  // lately
};

// "Capturing from /dev/ttyACM0 until 200 frames: a PNG of each into shots, recorded to run.gif"
std::string startLine(const HeadlessRun& run);

// "1234 frames written, 52.3 frames/s, 12.3 MB received, 0:23 elapsed", and with a frame limit a
// bar, the count of the limit and the time left in front and behind.
std::string statusLine(const HeadlessRun& run, const ProgressFigures& figures);

// "Captured 200 frames in 3.2 s (62.5 frames/s); 200 frame PNGs written as DIR/morqa-...-NNNNNN.png"
// `pngStem` is what the PNGs' names start with, empty when none was written.
std::string endLine(const HeadlessRun& run, std::uint64_t framesCaptured, double seconds, std::uint64_t pngsWritten,
                    const std::string& pngStem);
