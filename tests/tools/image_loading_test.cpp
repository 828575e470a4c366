/*
 * Writes small picture files to a temporary folder and checks what loadImageFile makes of them:
 * PNG and PPM pictures become packed 8-bit red, green and blue, and other input is refused with a
 * short reason. Tests that expect a picture go through `loaded`, which reports the error text if
 * there is none; tests that expect a refusal look at the result itself. The PPM and bad-file cases
 * are tables whose entries hold the file's bytes next to the expected outcome.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"
#include "tools/image_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ImageLoading : public testing::Test {
 protected:
  TempDir dir;

  // Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. On
  // failure the caller gets an empty picture, so its own comparisons fail as well instead of
  // reading a missing value.
  RgbImage loaded(const std::string& path) {
    ImageResult result = loadImageFile(path);
    EXPECT_TRUE(result.image) << result.error;
    return result.image.value_or(RgbImage{});
  }
};

// A string literal becomes a string_view only up to its first zero byte, so file contents passed
// through here must not contain one.
Bytes bytesOfText(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A 3x2 picture: red, green, blue / white, black, a grey.
const Bytes rgbPixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 10, 20, 30};

TEST_F(ImageLoading, RgbPngKeepsEveryPixel) {
  writePng(dir.path("rgb.png"), 3, 2, PNG_FORMAT_RGB, rgbPixels);
  const RgbImage image = loaded(dir.path("rgb.png"));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb, rgbPixels);
}

TEST_F(ImageLoading, GreyPngBecomesEqualChannels) {
  writePng(dir.path("grey.png"), 2, 1, PNG_FORMAT_GRAY, {0x40, 0xC0});
  EXPECT_EQ(loaded(dir.path("grey.png")).rgb, (Bytes{0x40, 0x40, 0x40, 0xC0, 0xC0, 0xC0}));
}

TEST_F(ImageLoading, TransparentPngPixelsComeOutBlackAndOpaqueOnesUnchanged) {
  // The fourth value is alpha: 0 turns (200, 100, 50) into black, 255 leaves it alone. Only these
  // two ends of the range are fixed by the test.
  writePng(dir.path("alpha.png"), 2, 1, PNG_FORMAT_RGBA, {200, 100, 50, 0, 200, 100, 50, 255});
  EXPECT_EQ(loaded(dir.path("alpha.png")).rgb, (Bytes{0, 0, 0, 200, 100, 50}));
}

TEST_F(ImageLoading, CutShortPngGivesALibpngError) {
  writePng(dir.path("whole.png"), 3, 2, PNG_FORMAT_RGB, rgbPixels);
  ImageResult whole = loadImageFile(dir.path("whole.png"));
  // The whole file has to load first, so that the later refusal can only come from the cut.
  ASSERT_TRUE(whole.image);
  std::FILE* file = std::fopen(dir.path("whole.png").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // A PNG's signature takes 8 bytes and its IHDR chunk 25, together 33. Keeping 40 therefore
  // leaves the picture's size intact and breaks off inside the header of the next chunk.
  Bytes head(40);
  // Shrinks to what was really read, so no zero bytes pad the cut file.
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  writeBytes(dir.path("cut.png"), head);

  const ImageResult cut = loadImageFile(dir.path("cut.png"));
  EXPECT_FALSE(cut.image);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the prefix.
  EXPECT_EQ(cut.error.rfind("PNG: ", 0), 0u) << cut.error;
  EXPECT_EQ(cut.error.find('\n'), std::string::npos);
}

// `width`, `height` and `rgb` are the expected result; `rgb` holds samples already scaled to 0 to
// 255, whatever maxval the file uses.
struct PpmCase {
  const char* name;
  Bytes file;
  int width;
  int height;
  Bytes rgb;
};

class PpmLoading : public ImageLoading, public testing::WithParamInterface<PpmCase> {};

TEST_P(PpmLoading, ReadsSizeAndScaledSamples) {
  writeBytes(dir.path("picture.ppm"), GetParam().file);
  const RgbImage image = loaded(dir.path("picture.ppm"));
  EXPECT_EQ(image.width, GetParam().width);
  EXPECT_EQ(image.height, GetParam().height);
  EXPECT_EQ(image.rgb, GetParam().rgb);
}

// Takes the raster as bytes rather than text, so samples of value zero survive.
Bytes concat(const std::string& header, const Bytes& raster) {
  Bytes out(header.begin(), header.end());
  out.insert(out.end(), raster.begin(), raster.end());
  return out;
}

// Samples are scaled by 255 / maxval: with maxval 15, 7 becomes 119 and 8 becomes 136. Above 255 a
// sample takes two bytes, high byte first, so 0x80 0x00 is 32768 of 65535, about 127.5, and rounds
// to 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, PpmLoading,
    testing::Values(PpmCase{"BinaryWithComments", concat("P6\n# made by a test\n3 2 # size\n255\n", rgbPixels), 3, 2,
                            rgbPixels},
                    // The raster's first byte is a newline value: only one whitespace byte ends the header.
                    PpmCase{"BinaryRasterStartingWithWhitespaceValue",
                            concat("P6 1 1 255\n", {0x0A, 0x20, 0x09}),
                            1,
                            1,
                            {0x0A, 0x20, 0x09}},
                    PpmCase{"BinarySmallMaxvalIsRescaled",
                            concat("P6 2 1 15\n", {15, 0, 7, 1, 8, 15}),
                            2,
                            1,
                            {255, 0, 119, 17, 136, 255}},
                    PpmCase{"BinarySixteenBitSamples",
                            concat("P6 1 1 65535\n", {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}),
                            1,
                            1,
                            {255, 128, 0}},
                    PpmCase{"PlainText",
                            concat("P3\n# plain\n2 1\n255\n  255 0 0\n\n0\t128 # note\n 255", {}),
                            2,
                            1,
                            {255, 0, 0, 0, 128, 255}},
                    PpmCase{"PlainTextSmallMaxval", concat("P3 1 1 1\n1 0 1\n", {}), 1, 1, {255, 0, 255}},
                    // Only the first image of a file is shown.
                    PpmCase{"TrailingDataIgnored", concat("P6 1 1 255\n", {1, 2, 3, 'P', '6'}), 1, 1, {1, 2, 3}}),
    [](const testing::TestParamInfo<PpmCase>& info) { return info.param.name; });

// `errorHas` is only a part of the message, enough to show that the file was refused for the
// intended reason and not by an earlier check.
struct BadFileCase {
  const char* name;
  Bytes file;
  const char* errorHas;
};

class BadImageFile : public ImageLoading, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadImageFile, IsRefusedWithAOneLineReason) {
  writeBytes(dir.path("bad"), GetParam().file);
  const ImageResult result = loadImageFile(dir.path("bad"));
  EXPECT_FALSE(result.image);
  EXPECT_NE(result.error.find(GetParam().errorHas), std::string::npos) << result.error;
  EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
}

// "P61 1 255" would pass for a 1 x 1 picture if the missing space were let through. The 20-digit
// width does not fit 64 bits, so reading it must not wrap round to a valid size. 2 x 2 pixels need
// 12 bytes; with maxval 1000 a single pixel needs 6. 0xC8 is 200, above the maxval of 100. Samples
// are numbered from 0, so "sample 1" is the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadImageFile,
    testing::Values(BadFileCase{"Empty", {}, "not a PNG or PPM"},
                    BadFileCase{"GreyPgm", bytesOfText("P5 1 1 255\n\x01"), "not a PNG or PPM"},
                    BadFileCase{"NoSpaceAfterMagic", bytesOfText("P61 1 255\n\x01\x02\x03"), "after the signature"},
                    BadFileCase{"MissingHeight", bytesOfText("P6 3\n"), "width and height"},
                    BadFileCase{"ZeroWidth", bytesOfText("P6 0 1 255\n"), "width and height"},
                    BadFileCase{"HugeWidth", bytesOfText("P6 99999999999999999999 1 255\n"), "width and height"},
                    BadFileCase{"TooWide", bytesOfText("P6 8193 1 255\n"), "width and height"},
                    BadFileCase{"ZeroMaxval", bytesOfText("P6 1 1 0\n\x01\x02\x03"), "maxval"},
                    BadFileCase{"MaxvalTooBig", bytesOfText("P6 1 1 65536\n\x01\x02\x03"), "maxval"},
                    BadFileCase{"HeaderEndsAtMaxval", bytesOfText("P6 1 1 255"), "whitespace after maxval"},
                    BadFileCase{"BinaryTruncated", bytesOfText("P6 2 2 255\n\x01\x02\x03"), "truncated: 3 of 12 bytes"},
                    BadFileCase{"BinarySixteenBitTruncated", bytesOfText("P6 1 1 1000\n\x01\x02\x03"),
                                "truncated: 3 of 6"},
                    BadFileCase{"BinarySampleAboveMaxval", bytesOfText("P6 1 1 100\n\x01\xC8\x03"), "above maxval"},
                    BadFileCase{"PlainTruncated", bytesOfText("P3 2 1 255\n1 2 3 4"), "truncated: 4 of 6 samples"},
                    BadFileCase{"PlainSampleAboveMaxval", bytesOfText("P3 1 1 255\n1 256 3"), "sample 1"},
                    BadFileCase{"PlainNotANumber", bytesOfText("P3 1 1 255\n1 x 3"), "sample 1"}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(ImageLoading, PathsThatAreNotPictureFilesAreRefused) {
  EXPECT_EQ(loadImageFile(dir.path("missing.png")).error, "No such file or directory");
  EXPECT_EQ(loadImageFile(dir.path("")).error, "not a regular file");  // the folder itself
  // /dev/null can be opened and reads as empty; without a look at the file type the reason would
  // be the one for an empty file.
  EXPECT_EQ(loadImageFile("/dev/null").error, "not a regular file");
}

}  // namespace
