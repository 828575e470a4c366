/*
 * Builds the built-in test pictures as frames that are not yet encoded. sceneFrames picks the
 * builder for a scene, and the builders start from filledFrame, which takes the header's size and
 * the number of codes separately so that the two can disagree. Scenes and their names are matched
 * through two tables that have to be kept in step with the Scene enum.
 */
#include "tools/scenes.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array sceneList = {Scene::Chart, Scene::Motion, Scene::Sizes, Scene::Clamped, Scene::Short};
// Indexed by the enum's value in sceneName, so the order must be that of Scene's declaration. A
// new scene needs an entry here and in sceneList, which both the default play list and the name
// lookup go through.
constexpr std::array<std::string_view, 5> sceneNames = {"chart", "motion", "sizes", "clamped", "short"};

constexpr std::uint8_t white = 0x07;
constexpr std::uint8_t black = 0x00;

// A palette colour by hue (0..15) and shade (0..4, dark to light).
constexpr std::uint8_t hueCode(int hue, int shade) { return static_cast<std::uint8_t>((hue % 16) * 16 + 0x0A + shade); }

WireFrame filledFrame(int width, int height, std::size_t codeCount, std::uint8_t fill = black) {
  WireFrame frame;
  frame.width = static_cast<std::uint16_t>(width);
  frame.height = static_cast<std::uint16_t>(height);
  frame.codes.assign(codeCount, fill);
  return frame;
}

WireFrame chartFrame() {
  WireFrame frame = filledFrame(canvasWidth, canvasHeight, canvasWidth * canvasHeight);
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) {
      // Integer division finds the cell: with 20x15 cells, x = 45 and y = 31 fall in row 2, column
      // 2, which is code 34.
      const int code = (y / chartCellHeight) * 16 + x / chartCellWidth;
      frame.codes[y * canvasWidth + x] = code == endOfFrame ? black : static_cast<std::uint8_t>(code);
    }
  return frame;
}

// Back and forth across [0, span].
int bounce(int travelled, int span) {
  // A round trip is 2 * span long: with span 180, a distance of 222 is on its way back, at 360 -
  // 222 = 138. `travelled` must not be negative, and span must not be 0.
  const int phase = travelled % (2 * span);
  return phase <= span ? phase : 2 * span - phase;
}

WireFrame motionFrame(int step) {
  constexpr int bandWidth = 24;
  constexpr int radius = 30;
  WireFrame frame = filledFrame(canvasWidth, canvasHeight, canvasWidth * canvasHeight);
  // Bouncing over the width less the ball's diameter, then adding the radius, keeps the whole ball
  // on screen: cx stays within 30 to 290.
  const int cx = radius + bounce(step * 53, canvasWidth - 2 * radius);
  const int cy = radius + bounce(step * 37, canvasHeight - 2 * radius);
  for (int y = 0; y < canvasHeight; ++y)
    for (int x = 0; x < canvasWidth; ++x) {
      const int dx = x - cx;
      const int dy = y - cy;
      const bool inBall = dx * dx + dy * dy <= radius * radius;
      // Each step adds one whole band, so a pixel's hue goes up by one per frame; hueCode wraps it
      // after 16.
      const int band = (x + y + step * bandWidth) / bandWidth;
      frame.codes[y * canvasWidth + x] = inBall ? white : hueCode(band, 2);
    }
  return frame;
}

WireFrame borderedFrame(int width, int height, std::uint8_t fill) {
  WireFrame frame = filledFrame(width, height, static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      frame.codes[y * width + x] = edge ? white : fill;
    }
  return frame;
}

std::vector<WireFrame> sizesFrames() {
  // For the closing 0x0 frame borderedFrame's loops do not run, which leaves it with no codes at
  // all.
  return {borderedFrame(160, 120, hueCode(6, 1)), borderedFrame(100, 50, hueCode(11, 2)),
          borderedFrame(32, 240, hueCode(1, 2)), borderedFrame(320, 16, hueCode(9, 3)), borderedFrame(0, 0, black)};
}

// A checkerboard laid out in rows of 400: drawn in rows of 320 it shows up sheared.
WireFrame clampedFrame() {
  constexpr int square = 20;
  WireFrame frame = filledFrame(clampedWidth, clampedHeight, clampedWidth * clampedHeight);
  for (int y = 0; y < clampedHeight; ++y)
    for (int x = 0; x < clampedWidth; ++x)
      frame.codes[y * clampedWidth + x] = ((x / square + y / square) % 2) ? hueCode(13, 2) : hueCode(4, 4);
  return frame;
}

WireFrame shortFrame() {
  // The header promises 240 rows, but only 320 * 120 = 38,400 codes are there.
  return filledFrame(canvasWidth, canvasHeight, canvasWidth * (canvasHeight / 2), hueCode(10, 3));
}

}  // namespace

std::span<const Scene> allScenes() { return sceneList; }

std::string_view sceneName(Scene scene) { return sceneNames[static_cast<std::size_t>(scene)]; }

// The match is exact, including case.
std::optional<Scene> sceneNamed(std::string_view name) {
  for (Scene scene : sceneList)
    if (sceneName(scene) == name) return scene;
  return std::nullopt;
}

std::vector<WireFrame> sceneFrames(Scene scene) {
  switch (scene) {
    case Scene::Chart:
      return {chartFrame()};
    case Scene::Motion: {
      std::vector<WireFrame> frames;
      frames.reserve(motionFrames);
      for (int step = 0; step < motionFrames; ++step) frames.push_back(motionFrame(step));
      return frames;
    }
    case Scene::Sizes:
      return sizesFrames();
    case Scene::Clamped:
      return {clampedFrame()};
    case Scene::Short:
      return {shortFrame()};
  }
  return {};
}
