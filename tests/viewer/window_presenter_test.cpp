// The main thread's drawing on a real SDL surface (SDL's dummy driver): the codes inside a changed
// rectangle become the surface's pixels as zoom x zoom blocks and nothing outside it is touched;
// repaintPicture restores the picture under any rectangle; the overlay painter is called over
// exactly what is about to be shown.
#include <gtest/gtest.h>

#include <vector>

#include "stream/palette.h"

#include "viewer/window/window_handoff.h"
#include "viewer/window/window_presenter.h"

namespace {

constexpr int zoom = 2;
constexpr std::uint32_t scribble = 0x123456;
// The window's surface as SDL keeps it; the presenter lends its own to no one.
SDL_Surface* screenSurface = nullptr;

class WindowPresenterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_TRUE(openWindow(zoom)) << SDL_GetError();
    screenSurface = SDL_GetVideoSurface();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    while (takeHandedOffState()) {
    }
    for (int i = 0; i < canvasWidth * canvasHeight; ++i) picture.codes[i] = static_cast<std::uint8_t>((i * 7) % 0xFF);
    // The whole picture, whatever the hand-off held before.
    handOffFrame(picture, wholePicture);
    ASSERT_TRUE(presentHandedOffState());
  }
  void TearDown() override { setOverlayPainter(nullptr); }

  static std::uint32_t colourAt(int x, int y) {
    if (SDL_MUSTLOCK(screenSurface)) SDL_LockSurface(screenSurface);
    const auto* row = static_cast<const std::uint8_t*>(screenSurface->pixels) + y * screenSurface->pitch;
    const Uint32 word = reinterpret_cast<const Uint32*>(row)[x];
    if (SDL_MUSTLOCK(screenSurface)) SDL_UnlockSurface(screenSurface);
    Uint8 r, g, b;
    SDL_GetRGB(word, screenSurface->format, &r, &g, &b);
    return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }

  static void fillSurface(std::uint32_t colour) {
    SDL_FillRect(screenSurface, nullptr,
                 SDL_MapRGB(screenSurface->format, colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF));
  }

  std::uint32_t pictureColourAt(int x, int y) const {
    return FramePalette[picture.codes[(y / zoom) * canvasWidth + x / zoom]];
  }

  // Every surface pixel inside the picture rectangle shows the picture, every other one `outside`.
  void expectOnlyInside(const PictureRect& inside, std::uint32_t outside) const {
    for (int y = 0; y < screenSurface->h; ++y)
      for (int x = 0; x < screenSurface->w; ++x) {
        const bool in = x / zoom >= inside.x && x / zoom < inside.x + inside.width && y / zoom >= inside.y &&
                        y / zoom < inside.y + inside.height;
        ASSERT_EQ(colourAt(x, y), in ? pictureColourAt(x, y) : outside) << "surface pixel " << x << "," << y;
      }
  }

  CodePicture picture{};
};

TEST_F(WindowPresenterTest, WholePictureBecomesBlocksOfItsColours) {
  for (int y = 0; y < screenSurface->h; ++y)
    for (int x = 0; x < screenSurface->w; ++x) ASSERT_EQ(colourAt(x, y), pictureColourAt(x, y)) << x << "," << y;
}

TEST_F(WindowPresenterTest, OnlyTheChangedRectangleIsDrawn) {
  fillSurface(scribble);
  const PictureRect changed{10, 7, 5, 3};
  for (int y = changed.y; y < changed.y + changed.height; ++y)
    for (int x = changed.x; x < changed.x + changed.width; ++x) picture.codes[y * canvasWidth + x] = 0x6C;
  handOffFrame(picture, changed);
  ASSERT_TRUE(presentHandedOffState());
  expectOnlyInside(changed, scribble);
}

TEST_F(WindowPresenterTest, RepaintCoversEveryPictureBlockTheAreaTouches) {
  fillSurface(scribble);
  // Surface pixels 21..27 x 15..19 touch picture pixels 10..13 x 7..9.
  repaintPicture(SDL_Rect{21, 15, 7, 5});
  expectOnlyInside({10, 7, 4, 3}, scribble);
}

TEST_F(WindowPresenterTest, RepaintClipsToTheSurface) {
  fillSurface(scribble);
  repaintPicture(SDL_Rect{static_cast<Sint16>(screenSurface->w - 3), -4, 20, 8});
  expectOnlyInside({canvasWidth - 2, 0, 2, 2}, scribble);
}

TEST_F(WindowPresenterTest, OverlayIsPaintedOverExactlyWhatIsShown) {
  static std::vector<SDL_Rect> painted;
  painted.clear();
  static int paintedZoom = 0;
  setOverlayPainter([](SDL_Surface& surface, const SDL_Rect& area, int paintZoom) {
    painted.push_back(area);
    paintedZoom = paintZoom;
    auto* row = static_cast<std::uint8_t*>(surface.pixels) + area.y * surface.pitch;
    reinterpret_cast<Uint32*>(row)[area.x] = SDL_MapRGB(surface.format, 0x12, 0x34, 0x56);
  });
  picture.codes[3 * canvasWidth + 4] = 0x0A;
  handOffFrame(picture, {4, 3, 1, 1});
  ASSERT_TRUE(presentHandedOffState());
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].x, 8);
  EXPECT_EQ(painted[0].y, 6);
  EXPECT_EQ(painted[0].w, 2);
  EXPECT_EQ(painted[0].h, 2);
  EXPECT_EQ(paintedZoom, zoom);
  EXPECT_EQ(colourAt(8, 6), scribble) << "the overlay is drawn after the picture";
  EXPECT_EQ(colourAt(9, 7), FramePalette[0x0A]);
}

}  // namespace
