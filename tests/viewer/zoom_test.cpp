// The window at an integer zoom: every device pixel an N x N block of its exact colour, from
// --zoom N at start and from the keys + (or =) and - while it runs, the picture kept across sizes.
#include "port_test_fixture.h"
#include "screen_model.h"

namespace {

using namespace std::chrono_literals;

// Neighbouring pixels differ, so a block that is one pixel off or a smoothed edge shows.
std::vector<std::uint8_t> pixelByPixel() {
  std::vector<std::uint8_t> codes(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) codes[y * 320 + x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 0xFF);
  return codes;
}

using ZoomTest = PortCommandsTest;

class ZoomOptionTest : public ZoomTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZoomOptionTest, EveryDevicePixelIsABlockOfItsColour) {
  const int zoom = GetParam();
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", std::to_string(zoom)});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, pixelByPixel());
  // A smaller frame over it: its edge falls inside the window, between blocks of two frames.
  sendFrame(device, 33, 17, filled(33, 17, 0x6C));
  expectWindowShowsTheFrames(zoom);
  quit();
}

// Only what each frame changed is drawn and shown: frames of every size in a row must each leave
// the window exactly as the model's, read back from the X window after every one.
TEST_P(ZoomOptionTest, FramesOfEverySizeEachLeaveTheModelsWindow) {
  const int zoom = GetParam();
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--zoom", std::to_string(zoom)});
  press("1");
  expectCaption(connectedCaption);
  struct Step {
    const char* what;
    unsigned width;
    unsigned height;
    std::vector<std::uint8_t> codes;
  };
  const Step steps[] = {
      {"full", 320, 240, patternCodes(320 * 240, 1)},
      {"small", 16, 16, filled(16, 16, 0x6C)},
      {"equal to the last", 16, 16, filled(16, 16, 0x6C)},
      {"clamped", 400, 300, patternCodes(400 * 300, 2)},
      {"short", 100, 50, patternCodes(2000, 3)},
      {"shorter than its header", 30, 20, {0x0A, 0x0B}},
      {"empty", 0, 0, {}},
      {"one row", 320, 1, patternCodes(320, 4)},
  };
  ScreenModel model;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(device.send(wireFrame(step.width, step.height, step.codes)));
    model.feed(step.width, step.height, step.codes);
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return differences(s, model.pixels, zoom).empty(); }, 10s);
    ASSERT_EQ(differences(shot, model.pixels, zoom), "");
  }
  quit();
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomOptionTest, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return "Zoom" + std::to_string(info.param); });

TEST_F(ZoomTest, KeysResizeTheWindowAndKeepThePicture) {
  DeviceSide device;
  startViewer({{1, device.portName()}});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, pixelByPixel());
  expectWindowShowsTheFrames(1);

  // No frame comes after the keys: each size must show the last picture by itself. Each key has a
  // zoom to reach, so two presses never follow each other closer than a redraw.
  struct Step {
    const char* key;
    int zoom;
  };
  for (const Step step : {Step{"plus", 2}, Step{"equal", 3}, Step{"minus", 2}, Step{"minus", 1}}) {
    SCOPED_TRACE(std::string(step.key) + " to zoom " + std::to_string(step.zoom));
    press(step.key);
    expectWindowShowsTheFrames(step.zoom);
  }
  // Already at the smallest size: nothing changes.
  press("minus");
  expectStillRunning();
  expectWindowShowsTheFrames(1);

  // Frames that come later are drawn at the size of the moment.
  press("plus");
  expectWindowShowsTheFrames(2);
  sendFrame(device, 40, 30, filled(40, 30, 0xAC));
  expectWindowShowsTheFrames(2);
  // A new video mode keeps the caption.
  EXPECT_EQ(windowCaption(window), connectedCaption);
  quit();
}

}  // namespace
