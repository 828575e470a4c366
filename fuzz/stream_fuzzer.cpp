// Feeds arbitrary byte streams to the decoder twice: once a byte at a time through decodeByte,
// checked against the plain model of the stream at every frame end and at the end of the input,
// and once in runs of random sizes through decodeBytes, which must draw the very same frames: the
// same sizes and counts, and in both ways the model's codes exactly. Each frame is drawn into the
// picture's codes as the viewer draws it, and the screen is shown as the window shows it: through
// the palette, only inside each frame's changed rectangle. That screen must be the model's, and a
// copy of the codes changed only inside those rectangles must end up as the picture itself.
// MORQA_FUZZ_EVERY_BYTE=1 checks the model after every byte instead, a slower mode that also
// names the byte at which a frame was drawn early.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/wire_model.h"
#include "stream/screen_stream.h"

namespace {

static_assert(WireModel::screenWidth == canvasWidth && WireModel::screenHeight == canvasHeight);

WireModel model;
// Follows the same input again beside the decoding in runs, for the codes of each of its frames.
WireModel modelOfRuns;
const std::uint8_t* input = nullptr;
std::size_t inputSize = 0;
std::size_t modelOfRunsAt = 0;
// Kept from input to input, as the window keeps its picture.
CodePicture picture{};
CodePicture changedOnly{};
std::uint32_t shown[canvasWidth * canvasHeight];
// Where this input's frames drew or said they changed: the only part of the screens that can
// differ from the start.
PictureRect touched;
// Where the frames drawn since the screens were last compared changed the harness's screen.
PictureRect shownSinceCompared;

void drawIntoPicture(const FrameStore& frame) {
  const PictureRect changed = drawFrameCodes(picture, frame.cells, frame.width, frame.height);
  touched = unite(touched, unite(changed, {0, 0, frame.width, frame.height}));
  shownSinceCompared = unite(shownSinceCompared, changed);
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * canvasWidth + changed.x;
    std::memcpy(changedOnly.codes + at, picture.codes + at, static_cast<std::size_t>(changed.width));
    for (int x = 0; x < changed.width; ++x) shown[at + x] = FramePalette[picture.codes[at + x]];
  }
}

// What a frame was drawn from: its size and the decoder's count when drawn. Its codes are
// compared with the model's, in both ways of decoding, so frames equal here drew equal pictures.
struct DrawnFrame {
  std::uint16_t width;
  std::uint16_t height;
  std::uint32_t pixelCount;
  bool operator==(const DrawnFrame&) const = default;
};

DrawnFrame drawnFrame() {
  // The drawing is built without address checks: this is what keeps it inside the picture and
  // the store.
  if (frameStore.width > frameMaxWidth || frameStore.height > frameMaxHeight) {
    std::fprintf(stderr, "stream_fuzzer: a %ux%u frame was drawn\n", frameStore.width, frameStore.height);
    std::abort();
  }
  return {frameStore.width, frameStore.height, screenDecoder.pixelCount};
}

std::vector<DrawnFrame> framesByByte;
std::size_t framesByRun = 0;

[[noreturn]] void mismatch(const char* what, std::size_t offset) {
  std::fprintf(stderr, "stream_fuzzer: %s after byte %zu of the input\n", what, offset);
  std::abort();
}

// The codes of the frame the decoder just drew, exactly, against those of the frame the model
// just finished; the screens show them only through the palette, which shows many codes alike.
void compareCodes(const WireModel& reference, const char* way, std::size_t frameIndex, std::size_t offset) {
  const std::size_t size = std::size_t{frameStore.width} * frameStore.height;
  if (frameStore.width != reference.drawnWidth() || frameStore.height != reference.drawnHeight() ||
      std::memcmp(frameStore.cells, reference.codes(), size) != 0) {
    std::fprintf(stderr, "stream_fuzzer: frame %zu decoded %s differs from the model's\n", frameIndex, way);
    mismatch("a frame's size or codes differ from the model's", offset);
  }
}

void recordFrame(const FrameStore& frame) {
  framesByByte.push_back(drawnFrame());
  drawIntoPicture(frame);
}

void compareWithByteFrame(const FrameStore& frame) {
  if (framesByRun >= framesByByte.size() || !(drawnFrame() == framesByByte[framesByRun])) {
    std::fprintf(stderr, "stream_fuzzer: frame %zu decoded in runs differs from the same frame decoded by bytes\n",
                 framesByRun);
    std::abort();
  }
  modelOfRunsAt += modelOfRuns.takeUntilFrameEnd(input + modelOfRunsAt, inputSize - modelOfRunsAt);
  if (!modelOfRuns.frameEnded()) mismatch("decoding in runs drew a frame the model did not finish", modelOfRunsAt);
  compareCodes(modelOfRuns, "in runs", framesByRun, modelOfRunsAt - 1);
  ++framesByRun;
  drawIntoPicture(frame);
}

// Compares both screens inside the rectangle.
void compareScreens(const PictureRect& area, std::size_t offset) {
  const std::uint32_t* expected = model.screen().data();
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * canvasWidth;
    if (std::memcmp(shown + row + area.x, expected + row + area.x, area.width * sizeof(std::uint32_t)) == 0) continue;
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (shown[row + x] != expected[row + x]) {
        std::fprintf(stderr, "stream_fuzzer: pixel (%d, %d) is %06X, the model says %06X\n", x, y, shown[row + x],
                     expected[row + x]);
        break;
      }
    }
    mismatch("the screen differs from the model", offset);
  }
}

// Everything the input can have changed, which is also where a drawing that strayed would show.
void compareTouched(std::size_t offset) {
  compareScreens({0, 0, touched.x + touched.width, touched.y + touched.height}, offset);
}

// The screens are equal when an input starts, and after a frame they can differ only where the
// model redrew or the harness drew since they were last compared: comparing there at every frame
// end shows them equal everywhere, at the cost of what changed rather than of the frame's size.
void compareAtFrameEnd(std::size_t offset) {
  const PictureRect redrawn{0, model.redrawnTop(), model.redrawnWidth(), model.redrawnHeight()};
  compareScreens(unite(shownSinceCompared, redrawn), offset);
  shownSinceCompared = {};
}

void checkFrameCount(std::size_t expected, std::size_t offset) {
  if (framesByByte.size() != expected)
    mismatch(framesByByte.size() < expected ? "a finished frame was not drawn" : "a frame was drawn early", offset);
}

void decodeByBytesCheckingEveryByte(const std::uint8_t* data, std::size_t size) {
  std::size_t framesExpected = 0;
  for (std::size_t i = 0; i < size; ++i) {
    decodeByte(data[i]);
    const bool ended = model.take(data[i]);
    framesExpected += ended;
    checkFrameCount(framesExpected, i);
    if (ended) {
      compareCodes(model, "by bytes", framesExpected - 1, i);
      compareAtFrameEnd(i);
    }
  }
}

void decodeByBytesCheckingFrameEnds(const std::uint8_t* data, std::size_t size) {
  std::size_t framesExpected = 0;
  for (std::size_t at = 0; at < size;) {
    const std::size_t taken = model.takeUntilFrameEnd(data + at, size - at);
    for (std::size_t i = at; i < at + taken; ++i) decodeByte(data[i]);
    at += taken;
    framesExpected += model.frameEnded();
    checkFrameCount(framesExpected, at - 1);
    if (model.frameEnded()) {
      compareCodes(model, "by bytes", framesExpected - 1, at - 1);
      compareAtFrameEnd(at - 1);
    }
  }
}

// The run sizes come from the input itself, so that a finding replays: mostly short runs, which
// split headers and frame ends in every way, and now and then a long one.
void decodeInRandomRuns(const std::uint8_t* data, std::size_t size) {
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ size;
  for (std::size_t i = 0; i < size && i < 64; ++i) state = (state ^ data[i]) * 0x100000001B3u;
  for (std::size_t at = 0; at < size;) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const std::uint32_t pick = static_cast<std::uint32_t>(state >> 33);
    const std::size_t run = pick % 4 == 0 ? 1 + pick % 6000 : 1 + pick % 9;
    const std::size_t taken = run < size - at ? run : size - at;
    decodeBytes(data + at, taken);
    at += taken;
  }
}

void restartDecoder() {
  clearFrameStore();
  screenDecoder = ScreenDecoder{};
}

}  // namespace

// The address checker's own check of both ranges of every memcmp would undo what the drawing's
// build leaves out: the drawing compares each row of every frame with the picture's, and those
// checks cost a fifth of the time. Only the drawing and the harness call memcmp, on arrays whose
// bounds the harness checks itself. The fuzzer still sees the compared bytes, and a setting in the
// environment still overrides this.
extern "C" const char* __asan_default_options() { return "intercept_memcmp=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool everyByte = [] {
    const char* mode = std::getenv("MORQA_FUZZ_EVERY_BYTE");
    return mode != nullptr && std::strcmp(mode, "1") == 0;
  }();
  // Each input starts as a freshly started program would, except that the picture keeps what
  // earlier inputs drew: the model starts from it, as the window keeps its picture.
  restartDecoder();
  setFrameEndHandler(recordFrame);
  model.restart(shown);
  touched = shownSinceCompared = {};
  framesByByte.clear();
  if (everyByte)
    decodeByBytesCheckingEveryByte(data, size);
  else
    decodeByBytesCheckingFrameEnds(data, size);
  // A frame draws only its own rectangle; all the input drew or said it changed is compared once
  // at the end, and no code may have changed outside the rectangles said to have changed.
  compareTouched(size);
  if (std::memcmp(changedOnly.codes, picture.codes, sizeof picture.codes) != 0)
    mismatch("a frame changed codes outside the rectangle it said it changed", size);
  static std::uint8_t storeByByte[frameStoreCells];  // kept from input to input: fresh pages cost
  std::memcpy(storeByByte, frameStore.cells, frameStoreCells);
  const ScreenDecoder decoderByByte = screenDecoder;

  // The same frames drawn again over the picture leave it as it was, so the model still shows it.
  restartDecoder();
  setFrameEndHandler(compareWithByteFrame);
  framesByRun = 0;
  modelOfRuns.restartWithoutScreen();
  input = data;
  inputSize = size;
  modelOfRunsAt = 0;
  decodeInRandomRuns(data, size);
  if (framesByRun != framesByByte.size()) mismatch("decoding in runs drew a different number of frames", size);
  compareTouched(size);
  if (std::memcmp(storeByByte, frameStore.cells, frameStoreCells) != 0 ||
      screenDecoder.decoderPhase != decoderByByte.decoderPhase ||
      screenDecoder.headerCount != decoderByByte.headerCount || screenDecoder.frameCells != decoderByByte.frameCells ||
      screenDecoder.pixelCount != decoderByByte.pixelCount)
    mismatch("decoding in runs left another frame store or decoder state", size);
  return 0;
}
