// What the device's screen stream should put on the screen, worked out the plain way: a frame is
// everything from its header to the next end byte, cut up afterwards. Written apart from the
// decoder, with its own copy of the palette table, so that the two can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WireModel {
 public:
  static constexpr int screenWidth = 320;
  static constexpr int screenHeight = 240;

  // Starts over as a program that has just started, its window showing `screen` (row-major,
  // 0x00RRGGBB). The storage is kept from one start to the next.
  void restart(const std::uint32_t* screen);
  // Starts over as restart does, but keeps no screen: it follows the frames' codes alone.
  void restartWithoutScreen();

  // True when b ended a frame; screen() then shows it.
  bool take(std::uint8_t b);
  // Takes bytes up to and including the first one that ends a frame, and says how many it took;
  // when the last of them ended a frame, frameEnded() is true and screen() shows it.
  std::size_t takeUntilFrameEnd(const std::uint8_t* bytes, std::size_t size);
  bool frameEnded() const { return ended; }
  const std::vector<std::uint32_t>& screen() const { return pixels; }
  // The codes the last finished frame showed, row-major with drawnWidth() codes per row.
  const std::uint8_t* codes() const { return leftOver.data(); }
  // The size of the last finished frame after clamping.
  int drawnWidth() const { return lastWidth; }
  int drawnHeight() const { return lastHeight; }
  // The rows redrawnTop() to redrawnTop() + redrawnHeight(), columns 0 to redrawnWidth(): the part
  // of the screen the last finished frame can have changed. Elsewhere the screen is as it was
  // before that frame.
  int redrawnTop() const { return firstRedrawnRow; }
  int redrawnWidth() const { return lastWidth; }
  int redrawnHeight() const { return redrawnRows; }

  static std::uint32_t colourOf(std::uint8_t code);

 private:
  void drawFrame();

  std::vector<std::uint8_t> frame;  // header and codes since the last end byte
  // Codes of the frames before, as far as each one reached: a short frame shows what they left
  // (or its own header bytes, which land where the codes go).
  std::vector<std::uint8_t> leftOver;
  std::vector<std::uint32_t> pixels;  // empty when there is no screen
  int lastWidth = 0;
  int lastHeight = 0;
  int firstRedrawnRow = 0;
  int redrawnRows = 0;
  // The codes the screen shows, known in each row as far as knownColumns says: the rows whose codes
  // stay as they are need no new colours.
  std::vector<std::uint8_t> shownCodes;
  std::vector<std::size_t> knownColumns;
  // Whether the screen's lastWidth x lastHeight corner shows leftOver laid out in rows of
  // lastWidth, so that a frame of the same size need only redraw the cells it wrote.
  bool screenShowsLeftOver = false;
  bool ended = false;
};
