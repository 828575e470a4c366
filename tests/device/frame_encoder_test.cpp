// The firmware encoder (device/morqa_frame.h, compiled as C99) against the real viewer: its
// frames written to a pseudo-terminal as it hands them out, captured headless as PNGs and read
// back by Pillow; and its colour mapping against the nearest-colour rule over the whole palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "frame_encoder.h"
#include "picture_files.h"
#include "screen_model.h"
#include "stream/palette.h"
#include "tests/support/child_process.h"
#include "tests/support/linux/device_line.h"

namespace {

using namespace std::chrono_literals;

// The rule as stated, over all 256 codes of the program's own palette: the smallest squared
// distance, the lowest code on a tie.
std::uint8_t nearestByTheRule(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (int code = 0; code < 256; ++code) {
    const std::uint32_t word = FramePalette[code];
    const long dr = r - static_cast<long>(word >> 16 & 0xFF);
    const long dg = g - static_cast<long>(word >> 8 & 0xFF);
    const long db = b - static_cast<long>(word & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) bestDistance = distance, best = code;
  }
  return static_cast<std::uint8_t>(best);
}

TEST(EncoderColours, EveryRgb565ValueGivesTheNearestCodeOfItsWidenedColour) {
  int wrong = 0;
  for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
    const unsigned r5 = value >> 11 & 0x1F, g6 = value >> 5 & 0x3F, b5 = value & 0x1F;
    const std::uint8_t expected =
        nearestByTheRule(static_cast<std::uint8_t>(r5 << 3 | r5 >> 2), static_cast<std::uint8_t>(g6 << 2 | g6 >> 4),
                         static_cast<std::uint8_t>(b5 << 3 | b5 >> 2));
    const std::uint8_t got = encoderCodeFromRgb565(static_cast<std::uint16_t>(value));
    if (got != expected && wrong++ < 5)
      ADD_FAILURE() << "RGB565 0x" << std::hex << value << " gave 0x" << int(got) << ", not 0x" << int(expected);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(EncoderColours, Rgb888ValuesGiveTheNearestCodeAndEveryPaletteColourItsOwnCode) {
  int wrong = 0;
  auto check = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t expected = nearestByTheRule(r, g, b), got = encoderCodeFromRgb888(r, g, b);
    if (got != expected && wrong++ < 5)
      ADD_FAILURE() << "RGB " << int(r) << "," << int(g) << "," << int(b) << " gave " << int(got) << ", not "
                    << int(expected);
  };
  // A grid through the whole cube, with both ends of every channel.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15)
        check(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
  // Colours with no pattern to them.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    check(static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
          static_cast<std::uint8_t>(seed >> 8));
  }
  // Each palette colour itself, and one step off it on each channel.
  for (int code = 0; code < 256; ++code) {
    const std::uint32_t word = FramePalette[code];
    const int r = static_cast<int>(word >> 16 & 0xFF), g = static_cast<int>(word >> 8 & 0xFF),
              b = static_cast<int>(word & 0xFF);
    check(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
    check(static_cast<std::uint8_t>(std::max(r - 1, 0)), static_cast<std::uint8_t>(std::min(g + 1, 255)),
          static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(encoderCodeFromRgb888(0, 0, 0), 0x00);
  EXPECT_EQ(encoderCodeFromRgb888(255, 255, 255), 0x07);
}

// A picture the encoder is given, and what the viewer must show of it.
struct EncoderCase {
  const char* name;
  std::uint16_t width, height;  // as asked of the encoder
  std::size_t stride;           // the picture's row length, at least the width
  std::size_t rows;             // rows the picture has
  bool holdsEndBytes;           // some of its codes are 0xFF
};

std::vector<std::uint8_t> pictureFor(const EncoderCase& c, unsigned seed) {
  std::vector<std::uint8_t> picture = patternCodes(c.stride * c.rows, seed);
  if (c.holdsEndBytes)
    for (std::size_t i = 0; i < picture.size(); i += 7) picture[i] = 0xFF;
  return picture;
}

// The codes that reach the screen: the clamped top-left rectangle, 0xFF as black 0x00.
std::vector<std::uint8_t> shownCodes(const EncoderCase& c, const std::vector<std::uint8_t>& picture) {
  const std::size_t width = std::min<std::size_t>(c.width, 320), height = std::min<std::size_t>(c.height, 240);
  std::vector<std::uint8_t> codes;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t code = picture[y * c.stride + x];
      codes.push_back(code == 0xFF ? 0x00 : code);
    }
  return codes;
}

// Where the encoder's bytes go: straight to the device's line, call by call.
struct DeviceWrites {
  DeviceSide* device = nullptr;
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> calls;
  bool sent = true;
};

void writeToDevice(void* ctx, const std::uint8_t* bytes, std::size_t count) {
  auto* writes = static_cast<DeviceWrites*>(ctx);
  writes->calls.push_back(count);
  writes->bytes.insert(writes->bytes.end(), bytes, bytes + count);
  writes->sent = writes->sent && writes->device->send(std::vector<std::uint8_t>(bytes, bytes + count));
}

const EncoderCase encoderCases[] = {
    {"Full", 320, 240, 320, 240, false},
    // A rectangle out of a wider picture: the rows are stride codes apart.
    {"SmallOutOfAWiderPicture", 37, 21, 50, 30, false},
    {"ClampedRequest", 400, 300, 400, 300, false},
    {"HoldingEndBytes", 64, 48, 64, 48, true},
    // Header and codes fill the 64-byte buffer exactly: the end byte goes in a call of its own.
    {"FillingTheBufferExactly", 6, 10, 6, 10, false},
};

std::string differencesFrom(const DecodedFrame& frame, const std::vector<std::uint32_t>& expected) {
  if (frame.width != 320 || frame.height != 240)
    return "picture is " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
  const auto wrong = std::inner_product(frame.pixels.begin(), frame.pixels.end(), expected.begin(), std::size_t{0},
                                        std::plus<>(), std::not_equal_to<>());
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ";
}

TEST(EncoderFrames, CapturedHeadlessEachPngIsWhatTheRulesShowAndTheBytesAreTheWireFormat) {
  DeviceSide device;
  TempDir folder;
  const std::size_t frames = std::size(encoderCases);
  ChildProcess viewer(MORQA_CAPTURE_PATH, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nonexistent"},
                      {"--no-window", "--port", device.portName(), "--frames", std::to_string(frames), "--verbose",
                       "--png-dir", folder.path()});
  ASSERT_TRUE(waitUntilOpened(device, 20s)) << viewer.standardError();

  ScreenModel model;
  std::vector<std::vector<std::uint32_t>> pictures;
  unsigned seed = 1;
  for (const EncoderCase& c : encoderCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> picture = pictureFor(c, seed++);
    const std::vector<std::uint8_t> shown = shownCodes(c, picture);
    DeviceWrites writes;
    writes.device = &device;
    encoderSendFrame(picture.data(), c.stride, c.width, c.height, writeToDevice, &writes);
    ASSERT_TRUE(writes.sent);

    // The wire format: the clamped size big-endian, the codes, the end byte, and nothing else.
    const unsigned width = std::min<unsigned>(c.width, 320), height = std::min<unsigned>(c.height, 240);
    std::vector<std::uint8_t> expected = {static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                                          static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
    expected.insert(expected.end(), shown.begin(), shown.end());
    expected.push_back(0xFF);
    EXPECT_EQ(writes.bytes, expected);
    // As few calls as a 64-byte buffer allows: every one full but the last.
    const std::size_t full = (expected.size() + 63) / 64;
    ASSERT_EQ(writes.calls.size(), full);
    for (std::size_t i = 0; i + 1 < full; ++i) EXPECT_EQ(writes.calls[i], 64u) << "call " << i;

    model.feed(width, height, shown);
    pictures.push_back(model.pixels);
  }
  const auto status = viewer.waitForExit(30s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 0) << viewer.standardError();

  // The files written, in frame order: the run's start and end lines left out.
  std::vector<std::string> paths = captureLinesOf(viewer.standardOutput());
  std::erase_if(paths, [](const std::string& line) {
    return line.starts_with("Capturing from ") || line.starts_with("Captured ");
  });
  ASSERT_EQ(paths.size(), frames) << viewer.standardOutput();
  for (std::size_t i = 0; i < frames; ++i) {
    std::string error;
    const auto decoded = decodePictures(paths[i], error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ(differencesFrom((*decoded)[0], pictures[i]), "") << encoderCases[i].name;
  }
}

}  // namespace
