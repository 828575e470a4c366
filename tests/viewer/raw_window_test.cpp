// --save-raw and --play with the window: a disconnect and a reconnect in one file, and a file
// played with its keys, in real windows on the test X server.
#include <filesystem>
#include <fstream>

#include "picture_files.h"
#include "port_test_fixture.h"
#include "raw_file_model.h"
#include "screen_model.h"
#include "screen_text.h"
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

// What a recording holds, as Pillow reads it (every frame loaded).
std::vector<DecodedFrame> imagesOf(const std::string& gif) {
  std::string error;
  const auto images = decodePictures(gif, error);
  EXPECT_TRUE(images) << gif << ": " << error;
  return images ? *images : std::vector<DecodedFrame>{};
}

std::vector<int> delaysOf(const std::vector<DecodedFrame>& images) {
  std::vector<int> delays;
  delays.reserve(images.size());
  for (const DecodedFrame& image : images) delays.push_back(image.durationMs);
  return delays;
}

class RawWindowTest : public PortCommandsTest {
 protected:
  // The window at the file's pace, then with --fast, then without a window: the recording goes by
  // the file's record times in each, so the three files hold the same images with the same delays.
  // `images`: how many the end line must count, or any number.
  std::vector<std::vector<DecodedFrame>> recordedThreeWays(const std::string& raw, std::optional<int> images = {}) {
    std::vector<std::vector<DecodedFrame>> recordings;
    const auto endLine = [&](const std::string& gif) {
      return (images ? "Recorded " + std::to_string(*images) + " frames" : std::string(" frames")) + " to " + gif +
             "\n";
    };
    for (const bool fast : {false, true}) {
      const std::string gif = folder / (fast ? "fast.gif" : "paced.gif");
      std::vector<std::string> arguments = {"--play", raw, "--record", gif};
      if (fast) arguments.emplace_back("--fast");
      startViewer({}, arguments);
      EXPECT_TRUE(waitForOutput(endLine(gif), 20s)) << process->standardOutput();
      quit();
      EXPECT_EQ(process->standardError(), "");
      recordings.push_back(imagesOf(gif));
    }
    const std::string gif = folder / "windowless.gif";
    ChildProcess played(MORQA_CAPTURE_PATH, noDisplay, {"--no-window", "--play", raw, "--record", gif});
    EXPECT_EQ(played.waitForExit(30s), 0) << played.standardError();
    EXPECT_NE(played.standardOutput().find(endLine(gif)), std::string::npos) << played.standardOutput();
    recordings.push_back(imagesOf(gif));
    return recordings;
  }

  TempDir folder;
};

TEST_F(RawWindowTest, AReconnectWhileSavingIsAnEndRecordAndTheSecondConnectionPlaysAsShownLive) {
  const std::string raw = folder / "two.raw";
  DeviceSide device;
  startViewer({{1, device.portName()}}, {"--save-raw", raw});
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
  ASSERT_TRUE(waitUntilHungUp(device, 5s));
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

// The same file with the on-screen text: the window says what the keys do while it plays, that it
// is paused, and how the file ended; standard output lists no port, for none is used.
TEST_F(RawWindowTest, APlayedFileSaysItIsPausedAndHowItEndedOnScreen) {
  const std::string raw = folder / "paced.raw";
  const std::vector<std::uint8_t> codes = {0x1C, 0x6C, 0xBC};
  writePacedFile(raw, codes);
  onScreenText = true;
  // Zoom 3: tesseract reads the font at that size best.
  start(MORQA_CAPTURE_PATH, portEnvironment({}), {"--play", raw, "--zoom", "3"});
  // The frames fill the top left quarter; the text keeps to the bottom.
  auto shows = [&](std::size_t i) {
    return waitForScreenshot(
        window,
        [&](const Screenshot& s) {
          return s.width == 960 && s.pixels[std::size_t(180) * s.width + 240] == FramePalette[codes[i]];
        },
        5s);
  };
  auto textOnceItHas = [&](const std::string& words) {
    std::string text;
    waitForScreenshot(
        window, [&](const Screenshot& shot) { return readAs(text = textIn(shot), words); }, 5s);
    return text;
  };
  ASSERT_TRUE(shows(0));
  press("space");
  const std::string paused = textOnceItHas("steps a frame");
  EXPECT_TRUE(readAs(paused, "Paused: space resumes, . steps a frame")) << paused;
  press("period");
  ASSERT_TRUE(shows(1));
  EXPECT_TRUE(readAs(textOnceItHas("Paused"), "Paused: space resumes")) << "the sign went with the step";
  press("h");
  const std::string help = textOnceItHas("Escape quit");
  for (const char* words : {"space . pause or resume; one frame on", "Escape quit"})
    EXPECT_TRUE(readAs(help, words)) << help;
  press("h");
  press("space");
  ASSERT_TRUE(shows(2));
  const std::string ended = textOnceItHas("records");
  EXPECT_TRUE(readAs(ended, "bytes in 3 records")) << ended;
  EXPECT_FALSE(readAs(ended, "Paused")) << ended;
  quit();
  const std::string output = process->standardOutput();
  for (const char* portWords : {"ports open at", "COM1", "MORQA_COM"})
    EXPECT_EQ(output.find(portWords), std::string::npos) << output;
  EXPECT_NE(output.find("Played 57615 bytes in 3 records, "), std::string::npos) << output;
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

// Frames within one tick, across ticks, after a quiet time and one back to an earlier picture.
TEST_F(RawWindowTest, APlayedFileIsRecordedByItsOwnTimesAtItsPaceFastAndWithoutAWindow) {
  struct Timed {
    std::uint64_t delay;
    int width, height;
    unsigned seed;
  };
  const std::vector<Timed> timed = {
      {1'000, 320, 240, 1}, {5'000, 100, 80, 2}, {40'000, 60, 60, 3},   {1'000, 60, 60, 4},   {150'000, 320, 240, 5},
      {20'000, 40, 40, 6},  {25'000, 40, 40, 5}, {300'000, 200, 10, 7}, {15'000, 10, 200, 8}, {60'000, 50, 50, 9}};
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::uint64_t> delays;
  std::vector<std::vector<std::uint32_t>> shown;
  frames.reserve(timed.size());
  delays.reserve(timed.size());
  shown.reserve(timed.size());
  for (const Timed& frame : timed) {
    const auto codes =
        patternCodes(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), frame.seed);
    frames.push_back(wireFrame(static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height), codes));
    delays.push_back(frame.delay);
    expected.draw(frame.width, frame.height, codes);
    shown.push_back(expected.pixels);
  }
  const std::string raw = folder / "timed.raw";
  writeRawFile(raw, frames, delays);
  const auto recordings = recordedThreeWays(raw);
  ASSERT_EQ(recordings.size(), 3u);
  const auto& paced = recordings[0];
  ASSERT_FALSE(paced.empty());
  for (std::size_t way = 1; way < recordings.size(); ++way) {
    const auto& other = recordings[way];
    EXPECT_EQ(delaysOf(other), delaysOf(paced)) << (way == 1 ? "--fast" : "--no-window");
    ASSERT_EQ(other.size(), paced.size()) << (way == 1 ? "--fast" : "--no-window");
    for (std::size_t i = 0; i < paced.size(); ++i)
      EXPECT_TRUE(other[i].pixels == paced[i].pixels) << "image " << i << (way == 1 ? " --fast" : " --no-window");
  }
  // The pictures of the file in its order, ending on its last, over the file's time from its
  // first frame to its end (a tick or two more for the last picture).
  std::size_t next = 0;
  int total = 0;
  for (std::size_t i = 0; i < paced.size(); ++i) {
    while (next < shown.size() && shown[next] != paced[i].pixels) ++next;
    ASSERT_LT(next, shown.size()) << "image " << i << " is no later picture of the file";
    total += paced[i].durationMs;
  }
  EXPECT_EQ(next + 1, shown.size()) << "the last image is not the file's last picture";
  EXPECT_GE(paced.size(), 7u) << "pictures that stood for ticks of their own were merged";
  const int span = 616;  // ms from the first frame to the last
  EXPECT_GE(total + 5, span);
  EXPECT_LT(total, span + 40);
}

// Picture A, B for 20 ms, then A again right before the file's end: B stood at a tick's end and
// is kept, and the last picture, A, is stored after it, as an image of its own.
TEST_F(RawWindowTest, AFileEndingOnThePictureBeforeItsLastKeepsBothAndEndsOnIt) {
  const std::string raw = folder / "aba.raw";
  const char* const hex =
      "4d4f5251415241570100000000c20100907d9ef945640600e80715000400040a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0affb0db061500040004"
      "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0bffa09c0115000400040a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0aff882700";
  std::vector<std::uint8_t> bytes;
  for (const char* at = hex; *at != '\0'; at += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi({at, 2}, nullptr, 16)));
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  expected.draw(4, 4, filled(4, 4, 0x0A));
  const auto a = expected.pixels;
  expected.draw(4, 4, filled(4, 4, 0x0B));
  const auto b = expected.pixels;

  for (const auto& images : recordedThreeWays(raw, 3)) {
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(images[0].pixels == a);
    EXPECT_TRUE(images[1].pixels == b);
    EXPECT_TRUE(images[2].pixels == a);
    // A from its first frame, B from the end of the tick it came in, A a tick after.
    EXPECT_EQ(delaysOf(images), (std::vector<int>{120, 20, 20}));
  }
}

}  // namespace
