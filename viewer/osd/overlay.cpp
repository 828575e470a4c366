/*
 * Turns the facts of the moment into a list of boxes and compares it with drawnBoxes, the list the
 * painter works from, to find what to redraw. refreshOnScreenText gets the wanted list from
 * wantedBoxes, swaps it in if it differs and returns the areas of old and new boxes;
 * paintOnScreenText then draws from drawnBoxes. The toggles change flags alone, so their effect
 * shows at the next refresh. Boxes are laid out in canvas pixels, and zoom comes in when they go
 * to the surface. All this state is unlocked, so the calls must stay on one thread.
 */
#include "viewer/osd/overlay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "stream/code_picture.h"
#include "viewer/options/key_list.h"
#include "viewer/osd/boxes.h"
#include "viewer/osd/font.h"
#include "viewer/osd/message_log.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t textColour = 0xFFFFFF;
constexpr std::uint32_t boxColour = 0x18284A;
constexpr std::uint32_t barEmptyColour = 0x5A5A5A;
constexpr std::uint32_t barFullColour = 0x3CC83C;
constexpr std::uint32_t recordingDotColour = 0xE81E1E;
constexpr auto helpShowTime = std::chrono::seconds(10);
constexpr int barHeight = 8;
constexpr int recordingDotSize = 9;
// The rows the messages may take at the bottom of the picture.
constexpr std::size_t mostMessageRows = 6;

bool textShown = true;
bool helpShown = false;
Clock::time_point helpShownAt;
std::string captureFolder;
// Set by the first refresh that sees a recording, so the sign counts from that moment; the facts
// carry no start time.
std::optional<Clock::time_point> recordingSeenAt;
// Kept in drawing order: a later box covers an earlier one where they overlap.
std::vector<OsdBox> drawnBoxes;

// Cuts instead of wrapping, so that one line stays one row and the callers' row counts hold.
std::string fitted(std::string line) {
  const auto columns = static_cast<std::size_t>(osdColumnsAcross());
  if (line.size() > columns) line.resize(columns);
  return line;
}

// The rows a box may take and still end inside the picture.
int rowsDown() { return (canvasHeight - 2 * osdBoxPadding) / osdLineHeight; }

// A port line's key (or --port) and name: "1 COM1", "--port COM9", "1 /dev/pts/3".
std::string keyAndName(const std::string& line) {
  // The cut falls at the second space: "--port COM9 = x" has spaces at 6 and 11 and gives "--port
  // COM9". With fewer than two spaces the whole line is kept.
  const std::size_t first = line.find(' ');
  return line.substr(0, first == std::string::npos ? first : line.find(' ', first + 1));
}

// The ports in at most `rows` rows, each line whole: one a line with its device while they fit,
// else their keys and names side by side, else the keys alone.
std::vector<std::string> portRows(const std::vector<std::string>& ports, int rows) {
  std::vector<std::string> full;
  for (const std::string& port : ports)
    for (const std::string& line : wrapText(port, osdColumnsAcross())) full.push_back(line);
  // The size is cast to int because a negative `rows` would turn into a huge number in an unsigned
  // comparison.
  if (static_cast<int>(full.size()) <= rows) return full;
  const auto columns = static_cast<std::size_t>(osdColumnsAcross());
  std::vector<std::string> folded = {"Ports:"};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::string item = keyAndName(ports[i]) + (i + 1 < ports.size() ? "," : "");
    // The 1 is the joining space, and the comma already belongs to the item: in 40 columns, a row
    // of 30 takes an item of 9 but not one of 10.
    if (folded.back().size() + 1 + item.size() > columns) folded.emplace_back();
    folded.back() += (folded.back().empty() ? "" : " ") + item;
  }
  if (static_cast<int>(folded.size()) <= rows) return folded;
  std::string keys = "Ports on keys";
  std::size_t others = 0;
  // Lines that do not start with a single digit key are only counted: "1 COM1", "3 COM3" and
  // "--port COM9" give "Ports on keys 1 3 and 1 more". This form is one row whatever `rows` says.
  for (const std::string& port : ports) {
    const std::string key = port.substr(0, port.find(' '));
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9')
      keys += " " + key;
    else
      ++others;
  }
  if (others != 0) keys += " and " + std::to_string(others) + " more";
  return {fitted(keys)};
}

// The folder in at most `rows` rows: a folder too long for them keeps its end, the part that
// tells it from others.
std::vector<std::string> folderRows(const std::string& folder, int rows) {
  // One column is held back for the space put before each row at the end.
  const int columns = osdColumnsAcross() - 1;
  std::vector<std::string> wrapped = wrapText(folder, columns);
  // Each turn drops one more character from the front and wraps again: "/data/abc" is tried as
  // "...data/abc", then "...ata/abc". At worst "..." alone is left, which ends the loop.
  for (std::size_t kept = folder.size(); static_cast<int>(wrapped.size()) > rows && kept > 0;)
    wrapped = wrapText("..." + folder.substr(folder.size() - --kept), columns);
  for (std::string& line : wrapped) line.insert(0, " ");
  return wrapped;
}

std::vector<std::string> hintLines(const OnScreenFacts& facts) {
  std::vector<std::string> lines = {"Press 1-8 to connect",
                                    "Ports open at " + std::to_string(facts.lineRate) + " baud 8N1"};
  // The 1 is the row of the closing "h for help" line, added after the ports.
  const int left = rowsDown() - static_cast<int>(lines.size()) - 1;
  std::vector<std::string> ports;
  for (const std::string& port : facts.hintPortLines)
    for (const std::string& line : wrapText(port, osdColumnsAcross())) ports.push_back(line);
  // Too many ports for their descriptions: the help's shorter lines, folded as it folds them.
  if (static_cast<int>(ports.size()) > left && !facts.helpPortLines.empty())
    ports = portRows(facts.helpPortLines, left);
  lines.insert(lines.end(), ports.begin(), ports.end());
  lines.emplace_back("h for help");
  return lines;
}

std::vector<std::string> helpLines(const OnScreenFacts& facts) {
  std::vector<std::string> lines = {"Keys (they act when released)"};
  for (const std::string& line : keyListLines(facts.playing)) lines.push_back(fitted(line));
  const std::string folderHeading = "Screenshots and recordings go to";
  // What the keys and the folder's heading leave, shared by the ports and the folder: the ports
  // keep a row, the folder the rest it needs.
  const int left = rowsDown() - static_cast<int>(lines.size()) - 1;
  const int portsAtLeast = facts.helpPortLines.empty() ? 0 : 1;
  // With 5 rows left and ports to list, the folder may take 4; if it needs only 2, the ports get
  // 3. The folder is granted a row even when nothing is left.
  const std::vector<std::string> folder = folderRows(captureFolder, std::max(1, left - portsAtLeast));
  for (const std::string& line : portRows(facts.helpPortLines, left - static_cast<int>(folder.size())))
    lines.push_back(line);
  lines.push_back(folderHeading);
  lines.insert(lines.end(), folder.begin(), folder.end());
  return lines;
}

OsdBox progressBox(const OnScreenFacts& facts) {
  const OnScreenFacts::FirstFrame& frame = facts.firstFrame;
  std::vector<std::string> lines =
      wrapText(frame.portName + " connected, waiting for the first frame", osdColumnsAcross());
  // Widened before multiplying, since the product of two 32-bit sizes may not fit in 32 bits.
  const std::uint64_t total = std::uint64_t{frame.width} * frame.height;
  const bool headerIn = frame.width != 0 || frame.height != 0;
  std::uint64_t codes = 0;
  if (headerIn) {
    // The cap keeps total - codes from wrapping below zero and the bar from growing past its
    // frame.
    codes = std::min<std::uint64_t>(frame.codes, total);
    // What the line carries a second: ten bits a byte with its start and stop bits.
    const double bytesPerSecond = facts.lineRate / 10.0;
    // Reckons a byte for each missing code and one more; adding 0.999 makes the cast round up. At
    // 115200 baud, 64000 missing codes give 64001 / 11520 = 5.56, shown as 6.
    const auto secondsLeft = static_cast<long long>((double(total - codes) + 1) / bytesPerSecond + 0.999);
    char line[96];
    std::snprintf(line, sizeof line, "%u x %u frame, %llu of %llu codes", frame.width, frame.height,
                  static_cast<unsigned long long>(codes), static_cast<unsigned long long>(total));
    lines.push_back(fitted(line));
    std::snprintf(line, sizeof line, "about %lld s left", secondsLeft);
    lines.emplace_back(line);
  }
  OsdBox box = textBox(osdBoxPadding, osdBoxPadding, lines, textColour, boxColour);
  if (headerIn) {
    // The bar spans the whole box under the last line.
    box.area.w = canvasWidth - 2 * osdBoxPadding;
    // Must come before the box's height grows: the bar starts at the old bottom edge.
    const OsdRect bar{box.area.x + osdBoxPadding, box.area.y + box.area.h, box.area.w - 2 * osdBoxPadding, barHeight};
    box.area.h += barHeight + osdBoxPadding;
    box.fills.push_back({bar, barEmptyColour});
    // A bar 300 wide with 16000 of 64000 codes in is filled for 75 pixels. A header with a zero
    // side has no codes to wait for, so its bar is full and nothing is divided by zero.
    const int done = total == 0 ? bar.w : static_cast<int>(std::uint64_t(bar.w) * codes / total);
    box.fills.push_back({{bar.x, bar.y, done, bar.h}, barFullColour});
  }
  return box;
}

OsdBox recordingSign(Clock::duration elapsed) {
  const auto seconds = static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  char time[32];
  // Minutes run on past the hour: 125 seconds show as 2:05, 3725 as 62:05.
  std::snprintf(time, sizeof time, "%lld:%02lld", seconds / 60, seconds % 60);
  const int textWidth = static_cast<int>(std::char_traits<char>::length(time)) * osdGlyphWidth;
  const int width = recordingDotSize + 3 + textWidth + 2 * osdBoxPadding;
  OsdBox box = textBox(canvasWidth - width, 0, {}, textColour, boxColour);
  box.area = {canvasWidth - width, 0, width, osdLineHeight + 2 * osdBoxPadding};
  // A round dot, one row of fill at a time.
  const int top = (box.area.h - recordingDotSize) / 2, left = box.area.x + osdBoxPadding;
  const double radius = recordingDotSize / 2.0;
  // `half` counts pixels from the centre column outwards, that column included, so a row is 2 *
  // half - 1 wide. With size 9 the radius is 4.5: row 0 has dy = -4 and half = 2, three pixels;
  // row 4 has dy = 0 and half = 5, all nine.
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

// Lasting status first, then the newest messages that fit, each whole: when the band is full the
// oldest goes, all of it, and the newest shows whole however long it is.
OsdBox messageBand(const std::vector<std::string>& statusLines, const std::vector<std::string>& messages) {
  std::vector<std::string> rows;
  for (const std::string& line : statusLines)
    for (const std::string& row : wrapText(line, osdColumnsAcross())) rows.push_back(row);
  std::vector<std::vector<std::string>> kept;
  std::size_t messageRows = 0;
  for (std::size_t newest = messages.size(); newest-- > 0;) {
    std::vector<std::string> wrapped = wrapText(messages[newest], osdColumnsAcross());
    // Stops at the first message that does not fit, so no older one shows past a gap. Newest
    // first, messages of 2, 3 and 2 rows keep the first two, as 5 + 2 exceeds 6. Status rows do
    // not count here.
    if (!kept.empty() && messageRows + wrapped.size() > mostMessageRows) break;
    messageRows += wrapped.size();
    kept.push_back(std::move(wrapped));
  }
  std::reverse(kept.begin(), kept.end());
  for (const std::vector<std::string>& message : kept) rows.insert(rows.end(), message.begin(), message.end());
  OsdBox box = textBox(0, 0, rows, textColour, boxColour);
  box.area.w = canvasWidth;
  // The height is known only after wrapping, so the band is laid out at the top and moved down.
  // Texts hold canvas positions of their own and must move by the same amount.
  const int shift = canvasHeight - box.area.h;
  box.area.y += shift;
  for (OsdText& text : box.texts) text.y += shift;
  return box;
}

// Not a pure query: it also ends the help when its time is up and starts or clears the recording
// time. The order of the pushes is the drawing order, so the help covers a hint or progress box in
// the same corner.
std::vector<OsdBox> wantedBoxes(const OnScreenFacts& facts, Clock::time_point now) {
  std::vector<OsdBox> boxes;
  if (!textShown) return boxes;
  if (!facts.connected && facts.framesShown == 0 && !facts.playing)
    boxes.push_back(textBox(osdBoxPadding, osdBoxPadding, hintLines(facts), textColour, boxColour));
  if (facts.connected && facts.firstFrame.framesDrawn == 0) boxes.push_back(progressBox(facts));
  if (helpShown && now - helpShownAt >= helpShowTime) helpShown = false;
  if (helpShown) boxes.push_back(textBox(osdBoxPadding, osdBoxPadding, helpLines(facts), textColour, boxColour));
  if (facts.recording) {
    if (!recordingSeenAt) recordingSeenAt = now;
    boxes.push_back(recordingSign(now - *recordingSeenAt));
  } else {
    recordingSeenAt.reset();
  }
  if (std::vector<std::string> messages = messagesToShow(now); !messages.empty() || !facts.statusLines.empty())
    boxes.push_back(messageBand(facts.statusLines, messages));
  return boxes;
}

// Clamps the edges, not the size, so a box reaching outside loses just that part: x = -5 with w =
// 20 becomes 0 to 15, or 30 surface pixels at zoom 2. A box wholly outside comes out empty.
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
  // Cleared both ways, so the panel does not come back when the text is turned on again.
  helpShown = false;
}

void toggleHelp() {
  // With the text hidden the help stays off, so helpShowing does not report a panel nobody can
  // see.
  helpShown = textShown && !helpShown;
  helpShownAt = Clock::now();
}

void hideHelp() { helpShown = false; }

bool helpShowing() { return helpShown; }

void setCaptureFolder(const std::string& folder) {
  std::error_code unknown;
  // Resolved now, so a later change of working directory does not alter the path shown.
  // Normalising works on the text alone: "/data/shots/../out" becomes "/data/out" whether or not
  // the folders exist.
  const std::filesystem::path full = std::filesystem::absolute(folder.empty() ? "." : folder, unknown);
  captureFolder = unknown ? folder : full.lexically_normal().string();
}

void paintOnScreenText(SDL_Surface& surface, const SDL_Rect& area, int zoom) {
  for (const OsdBox& box : drawnBoxes) {
    const SDL_Rect at = onScreen(box.area, zoom);
    const bool meets = at.x < area.x + area.w && area.x < at.x + at.w && at.y < area.y + area.h && area.y < at.y + at.h;
    if (meets) drawBox(surface, box, zoom);
  }
}

std::vector<SDL_Rect> refreshOnScreenText(const OnScreenFacts& facts, int zoom) {
  std::vector<OsdBox> wanted = wantedBoxes(facts, Clock::now());
  if (wanted == drawnBoxes) return {};
  // The new list must be in place before the areas are returned, because the caller's redraw
  // paints from drawnBoxes.
  const std::vector<OsdBox> gone = std::exchange(drawnBoxes, std::move(wanted));
  // The picture comes back where each old box was, and the painter puts the new ones over it.
  std::vector<SDL_Rect> areas;
  const auto under = [&areas, zoom](const std::vector<OsdBox>& boxes) {
    for (const OsdBox& box : boxes)
      if (const SDL_Rect area = onScreen(box.area, zoom); area.w != 0 && area.h != 0) areas.push_back(area);
  };
  // One changed box brings back the areas of all boxes, so a box that stayed put is listed twice.
  under(gone);
  under(drawnBoxes);
  return areas;
}
