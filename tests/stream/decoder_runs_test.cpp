// decodeBytes against decodeByte: the same input decoded once per byte and in runs of every kind
// of size must give the same frames, picture and frame store.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/stream/stream_fixture.h"

namespace {

// What a finished frame left: its size as decoded, the decoder's count when it was drawn, and the
// whole picture once it was drawn.
struct DrawnFrame {
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t pixelCount;
  // A copy of the full canvas, since the next frame draws over the same picture.
  std::vector<std::uint8_t> picture;
  bool operator==(const DrawnFrame&) const = default;
};

// Everything decoding can change.
struct Outcome {
  std::vector<DrawnFrame> frames;
  std::vector<std::uint8_t> cells;
  std::uint16_t width;
  std::uint16_t height;
  // From here on, the decoder's state after the last input byte, which shows differences in a
  // frame the input leaves unfinished.
  DecoderPhase phase;
  std::uint8_t headerCount;
  std::uint32_t frameCells;
  std::uint32_t pixelCount;
};

// At namespace scope, like picture, because the frame-end handler is a plain function and cannot
// capture.
std::vector<DrawnFrame> drawn;

CodePicture picture{};

void recordFrame(const FrameStore& frame) {
  drawFrameCodes(picture, frame.cells, frame.width, frame.height);
  // pixelCount has to be read here, inside the handler, while the decoder still holds this frame's
  // count.
  drawn.push_back({frame.width, frame.height, screenDecoder.pixelCount,
                   std::vector<std::uint8_t>(std::begin(picture.codes), std::end(picture.codes))});
}

// Run lengths: 0 means random ones from 1 to 5000, from a fixed seed.
Outcome decode(const std::vector<std::uint8_t>& input, std::size_t run, bool byByte) {
  // Each decoding starts from the same picture.
  picture = CodePicture{};
  // Decoder, store and list are all global, so whatever the previous decoding left in them would
  // otherwise show up in this outcome.
  screenDecoder = ScreenDecoder{};
  clearFrameStore();
  drawn.clear();
  setFrameEndHandler(recordFrame);
  // Seeded afresh on each call, so a failing random case splits its input the same way when run
  // again.
  std::minstd_rand random(7);
  if (byByte) {
    for (std::uint8_t b : input) decodeByte(b);
  } else {
    for (std::size_t at = 0; at < input.size();) {
      // The last run is cut to what remains: a full frame is 4 + 76,800 + 1 = 76,805 bytes, which
      // makes 18 runs of 4096 and one of 3077.
      const std::size_t size = std::min(input.size() - at, run != 0 ? run : 1 + random() % 5000);
      decodeBytes(input.data() + at, size);
      at += size;
    }
  }
  setFrameEndHandler(nullptr);
  // drawn is copied out, as the next call clears it.
  return {drawn,
          std::vector<std::uint8_t>(frameStore.cells, frameStore.cells + frameStoreCells),
          frameStore.width,
          frameStore.height,
          screenDecoder.decoderPhase,
          screenDecoder.headerCount,
          screenDecoder.frameCells,
          screenDecoder.pixelCount};
}

std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

struct InputCase {
  const char* what;
  std::vector<std::uint8_t> input;
};

// No expected results are given, as the byte-wise decoding supplies them. ClampedWithExtraCodes
// sends 120,000 codes for a store of 76,800. ShortAfterAFullOne announces 10,000 and sends 1,234,
// so cells of the full frame stay behind. EndsMidFrame has no closing 0xFF after its second
// header. In StrayBytesBeforeStep the ramp's first bytes 00 01 02 03 stand where a header is due
// and read as 1 x 515, leaving 46 codes before the end byte.
std::vector<InputCase> inputCases() {
  const auto full = wireFrame(320, 240, codeRamp(320 * 240));
  return {
      {"FullFrame", full},
      {"ClampedWithExtraCodes", wireFrame(400, 300, codeRamp(400 * 300, 3))},
      {"ShortAfterAFullOne", joined({full, wireFrame(100, 100, codeRamp(1234, 9))})},
      {"BackToBackSizes",
       joined({wireFrame(2, 1, {0x0A, 0x0B}), wireFrame(0, 0, {}), wireFrame(17, 13, codeRamp(17 * 13, 5)),
               wireFrame(320, 1, codeRamp(320)), wireFrame(1, 240, codeRamp(240, 1))})},
      {"EndByteInsideAHeader",
       joined({{0xFF, 0x00, 0x00, 0x02}, codeRamp(700), {0xFF}, {0x00, 0x03, 0xFF, 0x01}, codeRamp(900, 2), {0xFF}})},
      {"EndsMidFrame", joined({wireFrame(5, 5, codeRamp(25)), {0x00, 0x10, 0x00}, {0x00}, codeRamp(100)})},
      {"StrayBytesBeforeStep", joined({codeRamp(50), {0xFF}, wireFrame(3, 2, codeRamp(6))})},
  };
}

struct RunCase {
  std::string what;
  InputCase input;
  std::size_t run;
};

class RunsAgreeTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunsAgreeTest, SameFramesPictureAndStoreAsOneByteAtATime) {
  const RunCase& c = GetParam();
  // The run length 0 is ignored here, since byByte is set.
  const Outcome expected = decode(c.input.input, 0, true);
  const Outcome got = decode(c.input.input, c.run, false);
  // Must stop the test on a mismatch, because the loop indexes both lists by the expected count.
  ASSERT_EQ(got.frames.size(), expected.frames.size());
  for (std::size_t i = 0; i < expected.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(got.frames[i].width, expected.frames[i].width);
    EXPECT_EQ(got.frames[i].height, expected.frames[i].height);
    EXPECT_EQ(got.frames[i].pixelCount, expected.frames[i].pixelCount);
    // A bare truth check, as EXPECT_EQ would print the codes of both pictures on failure.
    EXPECT_TRUE(got.frames[i].picture == expected.frames[i].picture) << "the picture differs";
  }
  EXPECT_TRUE(got.cells == expected.cells) << "the frame store differs";
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_EQ(got.phase, expected.phase);
  EXPECT_EQ(got.headerCount, expected.headerCount);
  EXPECT_EQ(got.frameCells, expected.frameCells);
  EXPECT_EQ(got.pixelCount, expected.pixelCount);
}

std::vector<RunCase> runCases() {
  std::vector<RunCase> cases;
  for (const InputCase& input : inputCases()) {
    // Runs of 1, 2 and 3 split the four-byte header at different places, while Whole makes a
    // single call finish every frame in the input. Only the first element spells out the pair
    // type; the list takes its type from that one and the braces after it convert.
    for (const auto& [name, run] : {std::pair<const char*, std::size_t>{"Runs1", 1},
                                    {"Runs2", 2},
                                    {"Runs3", 3},
                                    {"Runs4096", 4096},
                                    {"RandomRuns", 0},
                                    {"Whole", input.input.size()}}) {
      cases.push_back({std::string(input.what) + "_" + name, input, run});
    }
  }
  return cases;
}

// The names stay unique because each joins an input's name to a run's name.
INSTANTIATE_TEST_SUITE_P(Inputs, RunsAgreeTest, ::testing::ValuesIn(runCases()),
                         [](const auto& info) { return info.param.what; });

}  // namespace
