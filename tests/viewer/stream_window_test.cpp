#include <atomic>
#include <thread>

#include "window_test_fixture.h"

namespace {

using namespace std::chrono_literals;

// The viewer fed its screen stream on a second thread, as a serial link's worker would.
class StreamedWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    start(MORQA_STREAM_FEEDER_PATH);
  }

  void sendFrame(int width, int height, const std::vector<std::uint8_t>& codes) {
    ASSERT_TRUE(process->writeInput(wireFrame(width, height, codes)));
    expected.draw(width, height, codes);
  }

  void expectWindowShowsTheFrames() {
    const auto shot = waitForScreenshot(
        window, [&](const Screenshot& s) { return differences(s, expected.pixels).empty(); }, 5s);
    EXPECT_EQ(differences(shot, expected.pixels), "");
  }

  ExpectedWindow expected;
};

TEST_F(StreamedWindowTest, EachFinishedFrameShowsThroughThePalette) {
  sendFrame(2, 1, {0x0A, 0x0B});
  expectWindowShowsTheFrames();

  sendFrame(320, 240, std::vector<std::uint8_t>(320 * 240, 0x07));
  expectWindowShowsTheFrames();

  // Codes of every kind, black ones included, over a rectangle that leaves the white around it.
  std::vector<std::uint8_t> codes(100 * 50);
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>((i * 7) % 0xFF);
  sendFrame(100, 50, codes);
  expectWindowShowsTheFrames();

  process->closeInput();
  sendKey(window, "key", "Escape");
  expectExitStatus(0);
}

TEST_F(StreamedWindowTest, KeysStillActWhileFramesPourIn) {
  // Empty frames as fast as a pipe carries them: the window's hand-off must not crowd the key
  // release out of SDL's event queue.
  // Small bursts: every frame costs a whole-window copy, which a sanitizer build makes slow.
  constexpr int framesPerBurst = 500;
  constexpr int burstsBeyondThePipe = 30;  // 75 kB against a 64 kB pipe
  std::atomic<bool> givenUp{false};
  std::atomic<int> bursts{0};
  std::thread flood([this, &givenUp, &bursts] {
    const std::vector<std::uint8_t> burst = [] {
      std::vector<std::uint8_t> bytes;
      for (int i = 0; i < framesPerBurst; ++i) bytes.insert(bytes.end(), {0x00, 0x00, 0x00, 0x00, 0xFF});
      return bytes;
    }();
    // Until the program has gone and the pipe breaks, or the test has given up on it.
    while (!givenUp.load() && process->writeInput(burst)) bursts.fetch_add(1);
  });
  // The program must be busy with frames when the key comes: more written than the pipe holds,
  // so the program has decoded some thousands of frames, and far more than SDL's event queue.
  for (const auto until = std::chrono::steady_clock::now() + 30s;
       bursts.load() < burstsBeyondThePipe && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(5ms);
  EXPECT_GE(bursts.load(), burstsBeyondThePipe) << "the frames did not start pouring in";
  sendKey(window, "key", "Escape");
  const auto status = process->waitForExit(10s);
  givenUp.store(true);
  flood.join();
  ASSERT_TRUE(status.has_value()) << "Escape was lost while frames poured in";
  EXPECT_EQ(*status, 0);
}

}  // namespace
