#include "fuzz/wire_model.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Entry {
  std::uint8_t code;
  std::uint32_t colour;
};

// Every colour code that is not black, one line per code.
// clang-format off
constexpr Entry colouredCodes[] = {
    {0x03, 0x383838}, {0x04, 0x737373}, {0x05, 0xABABAB}, {0x06, 0xE5E5E5}, {0x07, 0xFFFFFF},
    {0x0A, 0x2A0278}, {0x0B, 0x4509B7}, {0x0C, 0x794ACF}, {0x0D, 0xA38BCB}, {0x0E, 0xC0B3D7},
    {0x1A, 0x090B83}, {0x1B, 0x1213A8}, {0x1C, 0x4D4FC0}, {0x1D, 0x7E81BE}, {0x1E, 0xA8A8CA},
    {0x2A, 0x1A396E}, {0x2B, 0x2554A1}, {0x2C, 0x4072C0}, {0x2D, 0x6D8DC0}, {0x2E, 0xA5B4CC},
    {0x3A, 0x132B3B}, {0x3B, 0x225779}, {0x3C, 0x2E7CAC}, {0x3D, 0x6C9FBE}, {0x3E, 0xA2BBCC},
    {0x4A, 0x1D292C}, {0x4B, 0x41626B}, {0x4C, 0x4F8FA0}, {0x4D, 0x7FAEBB}, {0x4E, 0xAFC3C9},
    {0x5A, 0x203027}, {0x5B, 0x446B57}, {0x5C, 0x6D9C85}, {0x5D, 0x8EB4A2}, {0x5E, 0xB2CABF},
    {0x6A, 0x113F15}, {0x6B, 0x1C7B27}, {0x6C, 0x32A23A}, {0x6D, 0x78B87B}, {0x6E, 0xB3CBB5},
    {0x7A, 0x1C3514}, {0x7B, 0x376924}, {0x7C, 0x69A642}, {0x7D, 0x92BD75}, {0x7E, 0xBECCB3},
    {0x8A, 0x2F3611}, {0x8B, 0x5A681F}, {0x8C, 0x94A54C}, {0x8D, 0xADB686}, {0x8E, 0xC8CBB0},
    {0x9A, 0x483A13}, {0x9B, 0x725E20}, {0x9C, 0x9F8442}, {0x9D, 0xB6A072}, {0x9E, 0xCBC0A8},
    {0xAA, 0x58370E}, {0xAB, 0x7B4F14}, {0xAC, 0xA37637}, {0xAD, 0xBCA07B}, {0xAE, 0xCABAA5},
    {0xBA, 0x732207}, {0xBB, 0xA1330E}, {0xBC, 0xB86E4C}, {0xBD, 0xC0A091}, {0xBE, 0xCCBAB2},
    {0xCA, 0x67141F}, {0xCB, 0x9C2532}, {0xCC, 0xBC737F}, {0xCD, 0xBB979E}, {0xCE, 0xCBB4B9},
    {0xDA, 0x741E48}, {0xDB, 0x982B60}, {0xDC, 0xB86891}, {0xDD, 0xBE8DA7}, {0xDE, 0xCAAFBD},
    {0xEA, 0x4F1145}, {0xEB, 0x791A6C}, {0xEC, 0xAC439D}, {0xED, 0xBC85B5}, {0xEE, 0xC8B2C5},
    {0xFA, 0x420F65}, {0xFB, 0x661A96}, {0xFC, 0x9F5AC9}, {0xFD, 0xB085CB}, {0xFE, 0xCBB7D6},
};
// clang-format on
static_assert(std::size(colouredCodes) == 85);

constexpr std::size_t headerSize = 4;

// A loop with no early end rather than memcmp: the fuzzer would take the model's comparisons for
// the decoder's and splice their bytes into its inputs.
bool sameCodes(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// Built at compile time. All 256 values have a slot, so a lookup by byte needs no range check,
// even for 0xFF, which can be drawn when it is a header byte.
constexpr std::array<std::uint32_t, 256> colourByCode = [] {
  std::array<std::uint32_t, 256> colours{};  // black unless listed
  for (const Entry& entry : colouredCodes) colours[entry.code] = entry.colour;
  return colours;
}();

}  // namespace

void WireModel::restart(const std::uint32_t* screen) {
  frame.clear();
  leftOver.assign(screenWidth * screenHeight, 0);
  if (screen != nullptr)
    pixels.assign(screen, screen + screenWidth * screenHeight);
  else
    pixels.clear();
  shownCodes.resize(screenWidth * screenHeight);
  knownColumns.assign(screenHeight, 0);
  lastWidth = lastHeight = firstRedrawnRow = redrawnRows = 0;
  screenShowsLeftOver = false;
}

void WireModel::restartWithoutScreen() { restart(nullptr); }

std::uint32_t WireModel::colourOf(std::uint8_t code) { return colourByCode[code]; }

bool WireModel::take(std::uint8_t b) {
  // An end byte inside the header is a size byte like any other.
  if (b == 0xFF && frame.size() >= headerSize) {
    drawFrame();
    frame.clear();
    return true;
  }
  // Codes past the largest frame could never be stored; keeping them would only cost memory.
  if (frame.size() < headerSize + leftOver.size()) frame.push_back(b);
  return false;
}

std::size_t WireModel::takeUntilFrameEnd(const std::uint8_t* bytes, std::size_t size) {
  ended = false;
  std::size_t taken = 0;
  while (taken < size && frame.size() < headerSize) frame.push_back(bytes[taken++]);
  // The frame may still lack header bytes here; the next call carries on from what `frame` holds.
  if (taken == size) return taken;
  const std::uint8_t* rest = bytes + taken;
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(rest, 0xFF, size - taken));
  const std::size_t codes = end != nullptr ? static_cast<std::size_t>(end - rest) : size - taken;
  // Cannot wrap below zero: both ways of taking bytes stop at this same limit, 4 + 320 * 240 =
  // 76804.
  const std::size_t room = headerSize + leftOver.size() - frame.size();
  frame.insert(frame.end(), rest, rest + std::min(codes, room));
  // Codes dropped for lack of room count as taken too, so the caller moves past them.
  taken += codes;
  if (end != nullptr) {
    drawFrame();
    frame.clear();
    ended = true;
    ++taken;
  }
  return taken;
}

void WireModel::drawFrame() {
  const std::size_t width = std::min<std::size_t>(frame[0] * 256 + frame[1], screenWidth);
  const std::size_t height = std::min<std::size_t>(frame[2] * 256 + frame[3], screenHeight);
  const std::size_t cells = width * height;
  const bool sameSize =
      screenShowsLeftOver && static_cast<int>(width) == lastWidth && static_cast<int>(height) == lastHeight;
  lastWidth = static_cast<int>(width);
  lastHeight = static_cast<int>(height);

  // The header is collected where the codes go, so it stays visible in a frame too short to
  // cover it.
  std::copy(frame.begin(), frame.begin() + headerSize, leftOver.begin());
  const std::size_t codes = std::min(frame.size() - headerSize, cells);
  std::copy(frame.begin() + headerSize, frame.begin() + headerSize + codes, leftOver.begin());
  if (pixels.empty()) return;

  // Most frames of a long input repeat the size before with only a few codes: the rest of their
  // cells, and so of the screen, are as the frame before left them. Of the rows that are left,
  // one showing the very codes it would get keeps its colours.
  const std::size_t written = std::min(std::max(codes, headerSize), cells);
  const std::size_t rows = !sameSize ? height : width == 0 ? 0 : (written + width - 1) / width;
  std::size_t firstRedrawn = rows;
  std::size_t endRedrawn = 0;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* rowCodes = leftOver.data() + y * width;
    std::uint8_t* rowShown = shownCodes.data() + y * screenWidth;
    if (knownColumns[y] >= width && sameCodes(rowCodes, rowShown, width)) continue;
    std::copy(rowCodes, rowCodes + width, rowShown);
    for (std::size_t x = 0; x < width; ++x) pixels[y * screenWidth + x] = colourOf(rowCodes[x]);
    knownColumns[y] = std::max(knownColumns[y], width);
    firstRedrawn = std::min(firstRedrawn, y);
    endRedrawn = y + 1;
  }
  firstRedrawnRow = endRedrawn == 0 ? 0 : static_cast<int>(firstRedrawn);
  redrawnRows = endRedrawn == 0 ? 0 : static_cast<int>(endRedrawn - firstRedrawn);
  screenShowsLeftOver = true;
}
