#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "stream/screen_stream.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/window/window_handoff.h"

namespace {

// Frame number n is of the n-th non-black code, over a top-left rectangle whose size changes from
// frame to frame (up to 320 x 24), so that a buffer holding codes of two frames, a caption of
// another moment, or a changed rectangle that misses codes shows.
constexpr int frameRows = 24;

std::vector<std::uint8_t> nonBlackCodes() {
  std::vector<std::uint8_t> codes;
  for (int code = 0; code < 0xFF; ++code)
    if (FramePalette[code] != 0) codes.push_back(static_cast<std::uint8_t>(code));
  return codes;
}

std::uint8_t codeOfFrame(std::uint64_t frame) {
  static const std::vector<std::uint8_t> codes = nonBlackCodes();
  return codes[frame % codes.size()];
}

int widthOfFrame(std::uint64_t frame) { return 1 + static_cast<int>(frame * 53 % canvasWidth); }
int heightOfFrame(std::uint64_t frame) { return 1 + static_cast<int>(frame * 7 % frameRows); }

// The worker's picture, drawn as the fan-out draws it.
CodePicture workerPicture{};

void handOffDrawn(const FrameStore& frame) {
  handOffFrame(workerPicture, drawFrameCodes(workerPicture, frame.cells, frame.width, frame.height));
}

void decodeFrame(std::uint64_t frame) {
  const int width = widthOfFrame(frame), height = heightOfFrame(frame);
  for (int b : {width >> 8, width & 0xFF, 0, height}) decodeByte(static_cast<std::uint8_t>(b));
  for (int i = 0; i < width * height; ++i) decodeByte(codeOfFrame(frame));
  decodeByte(0xFF);
}

// The top rows of the picture after frames 1 to `last` over a picture of frame 0's code.
std::vector<std::vector<std::uint8_t>> picturesAfterEachFrame(std::uint64_t last) {
  std::vector<std::vector<std::uint8_t>> pictures{std::vector<std::uint8_t>(canvasWidth * frameRows, codeOfFrame(0))};
  for (std::uint64_t frame = 1; frame <= last; ++frame) {
    std::vector<std::uint8_t> next = pictures.back();
    for (int y = 0; y < heightOfFrame(frame); ++y)
      std::fill_n(next.begin() + y * canvasWidth, widthOfFrame(frame), codeOfFrame(frame));
    pictures.push_back(std::move(next));
  }
  return pictures;
}

void decodeFullFrameOf(std::uint8_t code) {
  for (std::uint8_t b : {0x01, 0x40, 0x00, frameRows}) decodeByte(b);
  for (int i = 0; i < canvasWidth * frameRows; ++i) decodeByte(code);
  decodeByte(0xFF);
}

class WindowHandoffTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(openMainThreadWakeUp(-1));
    setFrameEndHandler(handOffDrawn);
  }
  static void TearDownTestSuite() { setFrameEndHandler(nullptr); }

  // Consumes whatever is pending so that each test starts with nothing handed off.
  void SetUp() override {
    while (takeHandedOffState()) {
    }
  }
};

TEST_F(WindowHandoffTest, NothingIsTakenTwice) {
  decodeFrame(1);
  EXPECT_NE(takeHandedOffState(), nullptr);
  EXPECT_EQ(takeHandedOffState(), nullptr);
}

TEST_F(WindowHandoffTest, WorkerNeverWaitsAndTheNewestStateWins) {
  // No one takes anything while the worker publishes: it must still finish.
  std::thread worker([] {
    decodeFullFrameOf(codeOfFrame(48));
    for (std::uint64_t frame = 0; frame < 50; ++frame) decodeFrame(frame);
    decodeFullFrameOf(codeOfFrame(49));
    handOffCaption(WindowCaption::Connected);
  });
  worker.join();

  const WindowState* state = takeHandedOffState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->caption, WindowCaption::Connected);
  EXPECT_EQ(state->picture.codes[0], codeOfFrame(49)) << "the caption keeps the last frame's picture";
  EXPECT_EQ(state->picture.codes[canvasWidth * frameRows - 1], codeOfFrame(49));
  EXPECT_EQ(takeHandedOffState(), nullptr);
}

TEST_F(WindowHandoffTest, EveryStateTakenWhileTheWorkerRunsIsWholeAndInOrder) {
  // Counted from a first state: frames 1 to 400, and after every tenth frame a caption change,
  // alternating Connected and SelectPort. Frame f may show only with the captions current while it
  // was the newest frame: f / 10 changes, or one fewer right after a tenth frame. The main thread
  // here keeps its own window, changed only inside each state's changed rectangle, as the window
  // is: it must come out as the picture of the frame the state says.
  decodeFullFrameOf(codeOfFrame(0));
  handOffCaption(WindowCaption::SelectPort);
  const WindowState* first = takeHandedOffState();
  ASSERT_NE(first, nullptr);
  const std::uint64_t frameBase = first->frameSerial, captionBase = first->captionSerial;
  std::vector<std::uint8_t> window(first->picture.codes, first->picture.codes + canvasWidth * frameRows);

  constexpr std::uint64_t frames = 400;
  const std::vector<std::vector<std::uint8_t>> expected = picturesAfterEachFrame(frames);
  ASSERT_TRUE(window == expected[0]);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
      decodeFrame(frame);
      if (frame % 10 == 0) handOffCaption(frame / 10 % 2 ? WindowCaption::Connected : WindowCaption::SelectPort);
    }
    done = true;
  });

  std::uint64_t lastFrame = 0, lastChanges = 0;
  bool sawLast = false;
  for (;;) {
    const bool workerDone = done.load();
    const WindowState* state = takeHandedOffState();
    if (!state) {
      if (workerDone) break;
      std::this_thread::yield();
      continue;
    }
    const std::uint64_t frame = state->frameSerial - frameBase, changes = state->captionSerial - captionBase;
    ASSERT_GE(frame, lastFrame) << "frames went backwards";
    ASSERT_GE(changes, lastChanges) << "captions went backwards";
    ASSERT_LE(frame, frames);
    lastFrame = frame;
    lastChanges = changes;

    ASSERT_TRUE(std::equal(expected[frame].begin(), expected[frame].end(), state->picture.codes))
        << "the state of frame " << frame << " holds codes of another frame";
    const PictureRect& changed = state->changed;
    for (int y = changed.y; y < changed.y + changed.height && y < frameRows; ++y)
      std::copy_n(state->picture.codes + y * canvasWidth + changed.x, changed.width,
                  window.begin() + y * canvasWidth + changed.x);
    ASSERT_TRUE(window == expected[frame])
        << "drawing only the changed rectangle of frame " << frame << " leaves the window showing something else";
    const bool pairs = changes == frame / 10 || (frame % 10 == 0 && changes + 1 == frame / 10);
    ASSERT_TRUE(pairs) << "frame " << frame << " shown with caption change " << changes;
    ASSERT_EQ(state->caption, changes % 2 ? WindowCaption::Connected : WindowCaption::SelectPort);
    sawLast = frame == frames && changes == frames / 10;
  }
  worker.join();
  EXPECT_TRUE(sawLast) << "the final state never arrived";
}

}  // namespace
