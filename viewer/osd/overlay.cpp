#include "viewer/osd/overlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "stream/code_picture.h"
#include "stream/line_counts.h"
#include "viewer/capturing/capture_session.h"
#include "viewer/connection/port_commands.h"
#include "viewer/osd/boxes.h"
#include "viewer/osd/font.h"
#include "viewer/osd/message_log.h"
#include "viewer/window/window_presenter.h"
#include "viewer/window/window_zoom.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t textColour = 0xFFFFFF;
constexpr std::uint32_t boxColour = 0x18284A;
constexpr std::uint32_t barEmptyColour = 0x5A5A5A;
constexpr std::uint32_t barFullColour = 0x3CC83C;
constexpr std::uint32_t recordingDotColour = 0xE81E1E;
constexpr auto helpShowTime = std::chrono::seconds(10);
// What the line carries a second at the rate ports are opened at: ten bits a byte with its start
// and stop bits.
double lineBytesPerSecond() { return lineRate() / 10.0; }
constexpr int barHeight = 8;
constexpr int recordingDotSize = 9;
// The message band keeps the newest rows when the messages need more.
constexpr std::size_t mostMessageRows = 6;

bool textShown = true;
bool helpShown = false;
Clock::time_point helpShownAt;
std::vector<std::string> hintLines;
std::vector<std::string> portLines;
std::string captureFolder;
std::optional<Clock::time_point> recordingSeenAt;
std::vector<OsdBox> drawnBoxes;

std::string fitted(std::string line) {
  const auto columns = static_cast<std::size_t>(osdColumnsAcross());
  if (line.size() > columns) line.resize(columns);
  return line;
}

std::vector<std::string> helpLines() {
  std::vector<std::string> lines = {
      "Keys (they act when released)",
      "1-8    connect to COM1 to COM8",
  };
  for (const std::string& line : portLines) lines.push_back(fitted(" " + line));
  lines.insert(lines.end(), {
                                "d      disconnect",
                                "s      save a screenshot (PNG)",
                                "r      start or end a recording",
                                "+ -    zoom in, zoom out",
                                "i      the connection's statistics",
                                "o      on-screen text off and on",
                                "h F1   this help",
                                "Escape quit",
                                "Screenshots and recordings go to",
                            });
  for (const std::string& line : wrapText(captureFolder, osdColumnsAcross() - 1)) lines.push_back(" " + line);
  return lines;
}

OsdBox progressBox() {
  std::vector<std::string> lines =
      wrapText(connectionPortName() + " connected, waiting for the first frame", osdColumnsAcross());
  const std::uint32_t width = lineCounts.frameWidth.load(std::memory_order_relaxed);
  const std::uint32_t height = lineCounts.frameHeight.load(std::memory_order_relaxed);
  const std::uint64_t total = std::uint64_t{width} * height;
  const bool headerIn = width != 0 || height != 0;
  std::uint64_t codes = 0;
  if (headerIn) {
    codes = std::min<std::uint64_t>(lineCounts.frameCodes.load(std::memory_order_relaxed), total);
    const auto secondsLeft = static_cast<long long>((double(total - codes) + 1) / lineBytesPerSecond() + 0.999);
    char line[96];
    std::snprintf(line, sizeof line, "%u x %u frame, %llu of %llu codes", width, height,
                  static_cast<unsigned long long>(codes), static_cast<unsigned long long>(total));
    lines.push_back(fitted(line));
    std::snprintf(line, sizeof line, "about %lld s left", secondsLeft);
    lines.emplace_back(line);
  }
  OsdBox box = textBox(osdBoxPadding, osdBoxPadding, lines, textColour, boxColour);
  if (headerIn) {
    // The bar spans the whole box under the last line.
    box.area.w = canvasWidth - 2 * osdBoxPadding;
    const OsdRect bar{box.area.x + osdBoxPadding, box.area.y + box.area.h, box.area.w - 2 * osdBoxPadding, barHeight};
    box.area.h += barHeight + osdBoxPadding;
    box.fills.push_back({bar, barEmptyColour});
    const int done = total == 0 ? bar.w : static_cast<int>(std::uint64_t(bar.w) * codes / total);
    box.fills.push_back({{bar.x, bar.y, done, bar.h}, barFullColour});
  }
  return box;
}

OsdBox recordingSign(Clock::duration elapsed) {
  const auto seconds = static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  char time[32];
  std::snprintf(time, sizeof time, "%lld:%02lld", seconds / 60, seconds % 60);
  const int textWidth = static_cast<int>(std::char_traits<char>::length(time)) * osdGlyphWidth;
  const int width = recordingDotSize + 3 + textWidth + 2 * osdBoxPadding;
  OsdBox box = textBox(canvasWidth - width, 0, {}, textColour, boxColour);
  box.area = {canvasWidth - width, 0, width, osdLineHeight + 2 * osdBoxPadding};
  // A round dot, one row of fill at a time.
  const int top = (box.area.h - recordingDotSize) / 2, left = box.area.x + osdBoxPadding;
  const double radius = recordingDotSize / 2.0;
  for (int row = 0; row < recordingDotSize; ++row) {
    const double dy = row + 0.5 - radius;
    int half = 0;
    while (half < recordingDotSize / 2 + 1 && (half + 0.5) * (half + 0.5) + dy * dy <= radius * radius) ++half;
    const int centre = left + recordingDotSize / 2;
    if (half > 0) box.fills.push_back({{centre - half + 1, top + row, 2 * half - 1, 1}, recordingDotColour});
  }
  box.texts.push_back({left + recordingDotSize + 3, osdBoxPadding, time, textColour});
  return box;
}

OsdBox messageBand(const std::vector<std::string>& messages) {
  std::vector<std::string> rows;
  for (const std::string& message : messages)
    for (const std::string& row : wrapText(message, osdColumnsAcross())) rows.push_back(row);
  if (rows.size() > mostMessageRows) rows.erase(rows.begin(), rows.end() - mostMessageRows);
  OsdBox box = textBox(0, 0, rows, textColour, boxColour);
  box.area.w = canvasWidth;
  const int shift = canvasHeight - box.area.h;
  box.area.y += shift;
  for (OsdText& text : box.texts) text.y += shift;
  return box;
}

std::vector<OsdBox> wantedBoxes(Clock::time_point now) {
  std::vector<OsdBox> boxes;
  if (!textShown) return boxes;
  const bool connected = captionShown() == WindowCaption::Connected;
  if (!connected && framesShown() == 0 && !hintLines.empty())
    boxes.push_back(textBox(osdBoxPadding, osdBoxPadding, hintLines, textColour, boxColour));
  if (connected && lineCounts.framesDrawn.load(std::memory_order_relaxed) == 0) boxes.push_back(progressBox());
  if (helpShown && now - helpShownAt >= helpShowTime) helpShown = false;
  if (helpShown) boxes.push_back(textBox(osdBoxPadding, osdBoxPadding, helpLines(), textColour, boxColour));
  if (recordingRunning()) {
    if (!recordingSeenAt) recordingSeenAt = now;
    boxes.push_back(recordingSign(now - *recordingSeenAt));
  } else {
    recordingSeenAt.reset();
  }
  if (const std::vector<std::string> messages = messagesToShow(now); !messages.empty())
    boxes.push_back(messageBand(messages));
  return boxes;
}

SDL_Rect onScreen(const OsdRect& area, int zoom) {
  const int left = std::clamp(area.x, 0, canvasWidth), top = std::clamp(area.y, 0, canvasHeight);
  const int right = std::clamp(area.x + area.w, 0, canvasWidth), bottom = std::clamp(area.y + area.h, 0, canvasHeight);
  return {static_cast<Sint16>(left * zoom), static_cast<Sint16>(top * zoom), static_cast<Uint16>((right - left) * zoom),
          static_cast<Uint16>((bottom - top) * zoom)};
}

}  // namespace

void setOnScreenTextShown(bool shown) { textShown = shown; }

void toggleOnScreenText() {
  textShown = !textShown;
  helpShown = false;
}

void toggleHelp() {
  helpShown = textShown && !helpShown;
  helpShownAt = Clock::now();
}

void hideHelp() { helpShown = false; }

bool helpShowing() { return helpShown; }

void setStartHint(const std::vector<std::string>& ports) {
  portLines = ports;
  hintLines = {"Press 1-8 to connect", "Ports open at " + std::to_string(lineRate()) + " baud 8N1"};
  for (const std::string& line : ports) hintLines.push_back(fitted(line));
  // The console's advice names an environment variable, which a user started from the desktop
  // cannot set: the list changes by itself once the adapter is there.
  if (ports.empty())
    for (const std::string& line :
         wrapText("Plug in the device's USB adapter: it is listed here when it appears", osdColumnsAcross()))
      hintLines.push_back(line);
  hintLines.emplace_back("h for help");
}

void setCaptureFolder(const std::string& folder) {
  std::error_code unknown;
  const std::filesystem::path full = std::filesystem::absolute(folder.empty() ? "." : folder, unknown);
  captureFolder = unknown ? folder : full.lexically_normal().string();
}

void paintOnScreenText(SDL_Surface* surface, const SDL_Rect& area) {
  const int zoom = windowZoom();
  for (const OsdBox& box : drawnBoxes) {
    const SDL_Rect at = onScreen(box.area, zoom);
    const bool meets = at.x < area.x + area.w && area.x < at.x + at.w && at.y < area.y + area.h && area.y < at.y + at.h;
    if (meets) drawBox(*surface, box, zoom);
  }
}

void refreshOnScreenText() {
  std::vector<OsdBox> wanted = wantedBoxes(Clock::now());
  if (wanted == drawnBoxes) return;
  const std::vector<OsdBox> gone = std::exchange(drawnBoxes, std::move(wanted));
  // The picture comes back where each old box was, and the painter puts the new ones over it.
  const int zoom = windowZoom();
  const auto repaintUnder = [zoom](const std::vector<OsdBox>& boxes) {
    for (const OsdBox& box : boxes)
      if (const SDL_Rect area = onScreen(box.area, zoom); area.w != 0 && area.h != 0) repaintPicture(area);
  };
  repaintUnder(gone);
  repaintUnder(drawnBoxes);
}
