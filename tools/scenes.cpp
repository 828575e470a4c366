#include "tools/scenes.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array kScenes = {Scene::Chart, Scene::Motion, Scene::Sizes, Scene::Clamped, Scene::Short};
constexpr std::array<std::string_view, 5> kNames = {"chart", "motion", "sizes", "clamped", "short"};

constexpr std::uint8_t kWhite = 0x07;
constexpr std::uint8_t kBlack = 0x00;

// A palette colour by hue (0..15) and shade (0..4, dark to light).
constexpr std::uint8_t hueCode(int hue, int shade) { return static_cast<std::uint8_t>((hue % 16) * 16 + 0x0A + shade); }

WireFrame filledFrame(int width, int height, std::size_t codeCount, std::uint8_t fill = kBlack) {
  WireFrame frame;
  frame.width = static_cast<std::uint16_t>(width);
  frame.height = static_cast<std::uint16_t>(height);
  frame.codes.assign(codeCount, fill);
  return frame;
}

WireFrame chartFrame() {
  WireFrame frame = filledFrame(kScreenWidth, kScreenHeight, kScreenWidth * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int code = (y / kChartCellHeight) * 16 + x / kChartCellWidth;
      frame.codes[y * kScreenWidth + x] = code == kEndOfFrame ? kBlack : static_cast<std::uint8_t>(code);
    }
  return frame;
}

// Back and forth across [0, span].
int bounce(int travelled, int span) {
  const int phase = travelled % (2 * span);
  return phase <= span ? phase : 2 * span - phase;
}

WireFrame motionFrame(int step) {
  constexpr int kBandWidth = 24;
  constexpr int kRadius = 30;
  WireFrame frame = filledFrame(kScreenWidth, kScreenHeight, kScreenWidth * kScreenHeight);
  const int cx = kRadius + bounce(step * 53, kScreenWidth - 2 * kRadius);
  const int cy = kRadius + bounce(step * 37, kScreenHeight - 2 * kRadius);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int dx = x - cx;
      const int dy = y - cy;
      const bool inBall = dx * dx + dy * dy <= kRadius * kRadius;
      const int band = (x + y + step * kBandWidth) / kBandWidth;
      frame.codes[y * kScreenWidth + x] = inBall ? kWhite : hueCode(band, 2);
    }
  return frame;
}

WireFrame borderedFrame(int width, int height, std::uint8_t fill) {
  WireFrame frame = filledFrame(width, height, static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      frame.codes[y * width + x] = edge ? kWhite : fill;
    }
  return frame;
}

std::vector<WireFrame> sizesFrames() {
  return {borderedFrame(160, 120, hueCode(6, 1)), borderedFrame(100, 50, hueCode(11, 2)),
          borderedFrame(32, 240, hueCode(1, 2)), borderedFrame(320, 16, hueCode(9, 3)), borderedFrame(0, 0, kBlack)};
}

// A checkerboard laid out in rows of 400: drawn in rows of 320 it shows up sheared.
WireFrame clampedFrame() {
  constexpr int kSquare = 20;
  WireFrame frame = filledFrame(kClampedWidth, kClampedHeight, kClampedWidth * kClampedHeight);
  for (int y = 0; y < kClampedHeight; ++y)
    for (int x = 0; x < kClampedWidth; ++x)
      frame.codes[y * kClampedWidth + x] = ((x / kSquare + y / kSquare) % 2) ? hueCode(13, 2) : hueCode(4, 4);
  return frame;
}

WireFrame shortFrame() {
  return filledFrame(kScreenWidth, kScreenHeight, kScreenWidth * (kScreenHeight / 2), hueCode(10, 3));
}

}  // namespace

std::span<const Scene> allScenes() { return kScenes; }

std::string_view sceneName(Scene scene) { return kNames[static_cast<std::size_t>(scene)]; }

std::optional<Scene> sceneNamed(std::string_view name) {
  for (Scene scene : kScenes)
    if (sceneName(scene) == name) return scene;
  return std::nullopt;
}

std::vector<WireFrame> sceneFrames(Scene scene) {
  switch (scene) {
    case Scene::Chart: return {chartFrame()};
    case Scene::Motion: {
      std::vector<WireFrame> frames;
      frames.reserve(kMotionFrames);
      for (int step = 0; step < kMotionFrames; ++step) frames.push_back(motionFrame(step));
      return frames;
    }
    case Scene::Sizes: return sizesFrames();
    case Scene::Clamped: return {clampedFrame()};
    case Scene::Short: return {shortFrame()};
  }
  return {};
}
