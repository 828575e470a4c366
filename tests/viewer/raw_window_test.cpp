// --save-raw and --play with the window: a disconnect and a reconnect in one file, and a file
// played with its keys, in real windows on the test X server.
#include <filesystem>
#include <fstream>

#include "picture_files.h"
#include "port_test_fixture.h"
#include "raw_file_model.h"
#include "screen_model.h"
#include "tests/support/window_captions.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent"};

std::vector<std::string> pngPathsOf(const std::string& output) {
  std::vector<std::string> paths;
  for (const std::string& line : linesOf(output))
    if (line.ends_with(".png") && !line.starts_with("Captured ")) paths.push_back(line);
  return paths;
}

class RawWindowTest : public PortCommandsTest {
 protected:
  TempDir folder;
};

TEST_F(RawWindowTest, AReconnectWhileSavingIsAnEndRecordAndTheSecondConnectionPlaysAsShownLive) {
  const std::string raw = folder / "two.raw";
  PtyDevice device;
  startViewer({{1, device.path()}}, {"--save-raw", raw});
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 320, 240, paletteSweep());
  expectWindowShowsTheFrames();
  // Half a frame, then the port is left: the next connection starts afresh.
  const auto cut = wireFrame(200, 100, filled(200, 100, 0x6C));
  ASSERT_TRUE(device.send({cut.begin(), cut.begin() + cut.size() / 2}));
  std::this_thread::sleep_for(200ms);
  press("d");
  expectCaption(selectPortCaption);
  ASSERT_TRUE(device.waitUntilHungUp(5s));
  press("1");
  expectCaption(connectedCaption);
  sendFrame(device, 100, 50, filled(100, 50, 0xBC));
  expectWindowShowsTheFrames();
  const std::vector<std::uint32_t> shownLive = expected.pixels;
  quit();

  const auto file = readRawFile(raw);
  ASSERT_TRUE(file);
  ASSERT_GE(file->records.size(), 3u);
  const auto connections = framesOfEachConnection(*file);
  // Two connections, each closed by an empty record: the second holds only its own frame.
  ASSERT_EQ(connections.size(), 3u);
  EXPECT_TRUE(file->records.back().bytes.empty());
  EXPECT_TRUE(connections[2].empty());
  ASSERT_EQ(connections[0].size(), 1u);
  ASSERT_EQ(connections[1].size(), 1u);
  EXPECT_EQ(connections[1][0].width, 100u);
  EXPECT_EQ(connections[1][0].codes, filled(100, 50, 0xBC));

  ChildProcess played(MORQA_CAPTURE_PATH, noDisplay,
                      {"--no-window", "--play", raw, "--verbose", "--png-dir", folder / "png"});
  ASSERT_EQ(played.waitForExit(30s), 0) << played.standardError();
  const auto pngs = pngPathsOf(played.standardOutput());
  ASSERT_EQ(pngs.size(), 2u) << played.standardOutput();
  std::string error;
  const auto last = decodePictures(pngs[1], error);
  ASSERT_TRUE(last) << error;
  EXPECT_TRUE(last->front().pixels == shownLive) << "the second connection's frame plays otherwise than it showed";
}

// 160x120 frames at 0.1 s, 3.1 s and 6.1 s.
void writePacedFile(const std::string& path, const std::vector<std::uint8_t>& codes) {
  std::vector<std::vector<std::uint8_t>> frames;
  frames.reserve(codes.size());
  for (const std::uint8_t code : codes) frames.push_back(wireFrame(160, 120, filled(160, 120, code)));
  writeRawFile(path, frames, 100'000, 3'000'000);
}

TEST_F(RawWindowTest, APlayedFileShowsItsNamePausesStepsAFrameAndResumes) {
  const std::string raw = folder / "paced.raw";
  const std::vector<std::uint8_t> codes = {0x1C, 0x6C, 0xBC};
  writePacedFile(raw, codes);
  start(MORQA_CAPTURE_PATH, portEnvironment({}), {"--play", raw});
  expectCaption(playingCaption("paced.raw"));

  auto expectFrame = [&](std::size_t i) {
    expected.draw(160, 120, filled(160, 120, codes[i]));
    expectWindowShowsTheFrames();
  };
  expectFrame(0);
  press("space");
  // Past the second frame's time: paused, the window still shows the first.
  std::this_thread::sleep_for(3500ms);
  EXPECT_EQ(differences(screenshotOf(window), expected.pixels), "") << "the pause did not hold";
  press("period");
  expectFrame(1);
  std::this_thread::sleep_for(3500ms);
  EXPECT_EQ(differences(screenshotOf(window), expected.pixels), "") << "a step went on past its frame";
  press("space");
  expectFrame(2);
  // The file's end is the end of its connection.
  expectCaption(selectPortCaption);
  quit();
  EXPECT_NE(process->standardOutput().find("Played 57615 bytes in 3 records, "), std::string::npos)
      << process->standardOutput();
}

// The second frame is due 2^62 us after the start, the last moment a file may have: the window
// keeps the first, where a sum in the clock's nanoseconds would overflow and show the second at
// once (or, checked, stop the program with a report).
TEST_F(RawWindowTest, AFrameAtTheLastMomentAFileMayHaveIsWaitedFor) {
  const std::string raw = folder / "last.raw";
  writeRawFile(raw, {wireFrame(160, 120, filled(160, 120, 0x1C)), wireFrame(160, 120, filled(160, 120, 0x6C))}, 100'000,
               (std::uint64_t{1} << 62) - 100'000);
  start(MORQA_CAPTURE_PATH, portEnvironment({}), {"--play", raw});
  expected.draw(160, 120, filled(160, 120, 0x1C));
  expectWindowShowsTheFrames();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(differences(screenshotOf(window), expected.pixels), "") << "the last moment came at once";
  quit();
  EXPECT_EQ(process->standardError(), "");
}

// Noise compresses little, so the recording's writer takes far longer for a frame than the player:
// a played file has no live line to keep up with, so the player waits for the writer, and the
// recording holds every frame the file holds, in order.
TEST_F(RawWindowTest, AFileRecordedAsFastAsItPlaysKeepsEveryFrame) {
  constexpr std::size_t frameCount = 150;
  const std::string raw = folder / "noise.raw";
  const std::string gif = folder / "noise.gif";
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::vector<std::uint32_t>> shown;
  frames.reserve(frameCount);
  shown.reserve(frameCount);
  for (std::size_t i = 0; i < frameCount; ++i) {
    const auto codes = noiseCodes(320 * 240, static_cast<std::uint32_t>(i + 1));
    frames.push_back(wireFrame(320, 240, codes));
    expected.draw(320, 240, codes);
    shown.push_back(expected.pixels);
  }
  // Two records a frame.
  writeRawFile(raw, frames, 0, 0);
  start(MORQA_CAPTURE_PATH, portEnvironment({}), {"--play", raw, "--fast", "--record", gif});
  // The file's end closes its connection, and with it the recording.
  ASSERT_TRUE(waitForOutput("Recorded ", 60s)) << process->standardOutput() << process->standardError();
  expectWindowShowsTheFrames();
  quit();
  EXPECT_EQ(process->standardError(), "");
  const std::string output = process->standardOutput();
  EXPECT_EQ(output.find("dropped"), std::string::npos) << output;
  EXPECT_NE(output.find(" in " + std::to_string(2 * frameCount) + " records, "), std::string::npos) << output;

  // Frames within one tick of the recording make one image; each image is a frame of the file,
  // later than the one before, and the last is the file's last.
  std::string error;
  const auto images = decodePictures(gif, error);
  ASSERT_TRUE(images) << error;
  ASSERT_FALSE(images->empty());
  std::size_t next = 0;
  for (std::size_t i = 0; i < images->size(); ++i) {
    const auto& pixels = (*images)[i].pixels;
    while (next < shown.size() && shown[next] != pixels) ++next;
    ASSERT_LT(next, shown.size()) << "image " << i << " is no later frame of the file";
    ++next;
  }
  EXPECT_EQ(next, shown.size()) << "the last image is not the file's last frame";
}

}  // namespace
