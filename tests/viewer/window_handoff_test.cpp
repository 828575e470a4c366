#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "stream/screen_stream.h"
#include "viewer/main_thread_wakeup.h"
#include "viewer/window_handoff.h"

namespace {

// Frames of 320 x 24 pixels, each of one colour; frame number n uses the n-th non-black code, so
// a buffer holding pixels of two frames, or a caption of another moment, shows.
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

void decodeFrame(std::uint64_t frame) {
  for (std::uint8_t b : {0x01, 0x40, 0x00, frameRows}) decodeByte(b);
  for (int i = 0; i < canvasWidth * frameRows; ++i) decodeByte(codeOfFrame(frame));
  decodeByte(0xFF);
}

class WindowHandoffTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(openMainThreadWakeUp(-1));
    setCanvasSink(handOffFrame);
  }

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
    for (std::uint64_t frame = 0; frame < 50; ++frame) decodeFrame(frame);
    handOffCaption(WindowCaption::Connected);
  });
  worker.join();

  const WindowState* state = takeHandedOffState();
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->caption, WindowCaption::Connected);
  EXPECT_EQ(state->canvas.pixels[0], FramePalette[codeOfFrame(49)]) << "the caption keeps the last frame's picture";
  EXPECT_EQ(state->canvas.pixels[canvasWidth * frameRows - 1], FramePalette[codeOfFrame(49)]);
  EXPECT_EQ(takeHandedOffState(), nullptr);
}

TEST_F(WindowHandoffTest, EveryStateTakenWhileTheWorkerRunsIsWholeAndInOrder) {
  // Counted from a first state: frames 1 to 400, and after every tenth frame a caption change,
  // alternating Connected and SelectPort. Frame f may show only with the captions current while it
  // was the newest frame: f / 10 changes, or one fewer right after a tenth frame.
  decodeFrame(0);
  handOffCaption(WindowCaption::SelectPort);
  const WindowState* first = takeHandedOffState();
  ASSERT_NE(first, nullptr);
  const std::uint64_t frameBase = first->frameSerial, captionBase = first->captionSerial;

  constexpr std::uint64_t frames = 400;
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
    lastFrame = frame;
    lastChanges = changes;

    const std::uint32_t colour = FramePalette[codeOfFrame(frame)];
    ASSERT_TRUE(std::all_of(state->canvas.pixels, state->canvas.pixels + canvasWidth * frameRows,
                            [&](std::uint32_t p) { return p == colour; }))
        << "the state of frame " << frame << " holds pixels of another frame";
    const bool pairs = changes == frame / 10 || (frame % 10 == 0 && changes + 1 == frame / 10);
    ASSERT_TRUE(pairs) << "frame " << frame << " shown with caption change " << changes;
    ASSERT_EQ(state->caption, changes % 2 ? WindowCaption::Connected : WindowCaption::SelectPort);
    sawLast = frame == frames && changes == frames / 10;
  }
  worker.join();
  EXPECT_TRUE(sawLast) << "the final state never arrived";
}

}  // namespace
