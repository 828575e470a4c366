// The cable pulled out while a frame is on its way, with the decoder fed by the link as in the
// viewer: the frames finished before the cut are drawn whole, the worker ends by itself with one
// onClosed, and the decoder stays where the cut left it.
#include <gtest/gtest.h>

#include <atomic>

#include "stream/screen_stream.h"
#include "tests/faults/fault_support.h"
#include "tests/link/link_recorder.h"

namespace {

std::atomic<int> framesDrawn{0};
CodePicture picture{};

void drawFrame(const FrameStore& frame) {
  ++framesDrawn;
  drawFrameCodes(picture, frame.cells, frame.width, frame.height);
}

void decodeAndRecord(std::uint8_t b) {
  decodeByte(b);
  recorder::onByte(b);
}

constexpr std::uint16_t fullWidth = canvasWidth;
constexpr std::uint16_t fullHeight = canvasHeight;
constexpr std::size_t fullCells = std::size_t{fullWidth} * fullHeight;

struct CutCase {
  const char* where;
  std::size_t bytesOfLastFrame;  // of the third frame, sent before the cut
  int framesDrawn;
  DecoderPhase phase;
  std::uint8_t headerCount;
  std::uint32_t pixelCount;
};

class UnplugMidFrameTest : public RecordedLinkTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(UnplugMidFrameTest, FramesBeforeTheCutAreIntactAndTheLinkClosesOnce) {
  const CutCase& cut = GetParam();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  clearFrameStore();
  screenDecoder = ScreenDecoder{};
  setFrameEndHandler(drawFrame);
  framesDrawn = 0;

  const std::vector<std::uint8_t> codes[] = {std::vector<std::uint8_t>(fullCells, 0x07), codePattern(fullCells, 2),
                                             codePattern(fullCells, 3)};
  std::vector<std::uint8_t> stream;
  for (const std::vector<std::uint8_t>& frame : codes) {
    const std::vector<std::uint8_t> bytes = wireFrame(fullWidth, fullHeight, frame);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  stream.resize(stream.size() - (fullCells + 5) + cut.bytesOfLastFrame);

  SerialLink link;
  link.setByteHandler(decodeAndRecord);
  link.setClosedHandler(recorder::onClosed);
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  ASSERT_TRUE(device.send(stream));
  // Everything sent has reached the decoder before the cable goes: the cut is where the case says.
  ASSERT_TRUE(recorder::waitForBytes(stream.size()));
  device.unplug();
  ASSERT_TRUE(recorder::waitForClosed());
  link.waitUntilFinished();
  setFrameEndHandler(nullptr);

  EXPECT_EQ(recorder::closed(), 1);
  EXPECT_EQ(recorder::byteCount(), stream.size());
  EXPECT_EQ(link.lastFailure().reason, "Input/output error (was the device unplugged?)");
  EXPECT_EQ(framesDrawn, cut.framesDrawn);
  const std::vector<std::uint8_t>& shown = codes[cut.framesDrawn - 1];
  int wrong = 0;
  for (std::size_t i = 0; i < fullCells; ++i) wrong += picture.codes[i] != shown[i];
  EXPECT_EQ(wrong, 0) << "pixels that do not show frame " << cut.framesDrawn;
  EXPECT_EQ(screenDecoder.decoderPhase, cut.phase);
  EXPECT_EQ(screenDecoder.headerCount, cut.headerCount);
  EXPECT_EQ(screenDecoder.pixelCount, cut.pixelCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, UnplugMidFrameTest,
    ::testing::Values(CutCase{"InTheHeader", 2, 2, DecoderPhase::Header, 2, 0},
                      CutCase{"InThePixels", 4 + 1000, 2, DecoderPhase::Pixels, 0, 1000},
                      CutCase{"JustBeforeTheEndByte", 4 + fullCells, 2, DecoderPhase::Pixels, 0, fullCells},
                      CutCase{"JustAfterTheEndByte", 4 + fullCells + 1, 3, DecoderPhase::Header, 0, 0}),
    [](const auto& info) { return std::string(info.param.where); });

}  // namespace
