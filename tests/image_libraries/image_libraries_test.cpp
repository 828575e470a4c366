// libpng and giflib as cross-built for Windows, under Wine: an image goes out to a file and comes
// back the same, and a damaged file is refused through the library's own error path (libpng's
// longjmp across MinGW-w64's frames, giflib's error codes) instead of crashing the program.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Pixels lie row after row without padding, so the vector holds width * height * channels bytes.
// The defaulted comparison covers the size as well as every byte.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGB for PNG, colour indices for GIF
  bool operator==(const Image&) const = default;
};

// With one channel the 15 values cycle through 0 to 3, the indices the four-colour map has. With
// three channels the 45 bytes step by 37 and wrap: i = 6 gives 222, i = 7 gives 259 % 256 = 3.
Image testImage(int channels) {
  Image image{5, 3, {}};
  for (int i = 0; i < image.width * image.height * channels; ++i)
    image.pixels.push_back(static_cast<std::uint8_t>(channels == 1 ? i % 4 : (i * 37) % 256));
  return image;
}

std::string pathFor(const std::string& name) { return ::testing::TempDir() + "morqa-image-libraries-" + name; }

// A file that can't be opened gives an empty vector, not an error.
std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates the old file, so a shortened version leaves no old tail behind, and the
// temporary stream closes at the end of the statement, before anyone reads the file again.
void writeAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// libpng reports an error by calling this, which must not return: it jumps back to the setjmp
// of the call under way.
void pngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // Nothing after the jump runs here, so the message is copied out first.
  png_longjmp(png, 1);
}
// Given so that libpng doesn't print warnings to stderr; a warning alone fails no call.
void pngWarning(png_structp, png_const_charp) {}

bool writePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Set only once every call has returned; volatile, as setjmp asks of what it may come back to.
  volatile bool written = false;
  // setjmp returns 0 when first called and 1 when pngError jumps back, which skips the body and
  // goes on to the clean-up. png, info and file are set before it and not changed in the body, so
  // they still hold their values after a jump.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Three bytes a pixel: in a 5-pixel-wide image, row 2 starts at byte 30.
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.pixels.data() + y * image.width * 3);
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even when writing failed; its own result counts
  // because buffered bytes may reach the disk only now.
  return std::fclose(file) == 0 && written;
}

// The image, or the error libpng gave.
std::optional<Image> readPng(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  // Returns without touching error, so an empty error tells this case from a refusal by libpng.
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::optional<Image> image;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    // Reads the whole file in one call. No transformation is asked for, so the three bytes a pixel
    // copied below rely on the 8-bit RGB that writePng stores.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // Built only after the read that may jump, since a longjmp past a live vector would skip its
    // destructor.
    Image read{static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)), {}};
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < read.height; ++y) read.pixels.insert(read.pixels.end(), rows[y], rows[y] + read.width * 3);
    // The rows belong to png, so the result has to be a copy made before the destroy call below.
    // After a jump this is never reached and image stays empty.
    image = read;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

const GifColorType gifColours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};

bool writeGif(const std::string& path, const Image& image) {
  int error = 0;
  // The false lets giflib overwrite a file that already exists.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  // giflib accepts only a power of two as the number of colours, and copies the ones given.
  ColorMapObject* map = GifMakeMapObject(4, gifColours);
  // Each step runs only if the one before it succeeded. The image gets no colour map of its own
  // (nullptr), so its indices refer to the screen's map.
  bool written = map && EGifPutScreenDesc(gif, image.width, image.height, 2, 0, map) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int y = 0; written && y < image.height; ++y)
    written = EGifPutLine(gif, const_cast<GifPixelType*>(image.pixels.data() + y * image.width), image.width) == GIF_OK;
  GifFreeMapObject(map);
  // Closing comes first so that it happens after a failed write too, and a failure to close counts
  // as a failure to write.
  return EGifCloseFile(gif, &error) == GIF_OK && written;
}

// The first image's colour indices, when its colours are the ones written.
std::optional<Image> readGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return std::nullopt;
  std::optional<Image> image;
  // The order matters: the image count and colour map are looked at only once the whole file has
  // been read, and the map is checked for null before its size is taken.
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1 && gif->SColorMap && gif->SColorMap->ColorCount == 4) {
    bool sameColours = true;
    for (int i = 0; i < 4; ++i)
      sameColours = sameColours && gif->SColorMap->Colors[i].Red == gifColours[i].Red &&
                    gif->SColorMap->Colors[i].Green == gifColours[i].Green &&
                    gif->SColorMap->Colors[i].Blue == gifColours[i].Blue;
    const SavedImage& first = gif->SavedImages[0];
    const int count = first.ImageDesc.Width * first.ImageDesc.Height;
    // The raster holds one byte per pixel and belongs to gif, so it is copied before the file is
    // closed. Different colours leave the result empty, as a failed read does.
    if (sameColours)
      image = Image{first.ImageDesc.Width, first.ImageDesc.Height,
                    std::vector<std::uint8_t>(first.RasterBits, first.RasterBits + count)};
  }
  DGifCloseFile(gif, &error);
  return image;
}

TEST(PngTest, ImageComesBackTheSame) {
  const std::string path = pathFor("round.png");
  ASSERT_TRUE(writePng(path, testImage(3)));
  std::string error;
  EXPECT_EQ(readPng(path, error), testImage(3)) << error;
  std::remove(path.c_str());
}

TEST(GifTest, ImageComesBackTheSame) {
  const std::string path = pathFor("round.gif");
  ASSERT_TRUE(writeGif(path, testImage(1)));
  EXPECT_EQ(readGif(path), testImage(1));
  std::remove(path.c_str());
}

// A named way to spoil a file. apply gets its own copy of the bytes and returns the damaged ones;
// being a plain function pointer, it takes only lambdas without captures. The name also goes into
// file and test names, so it must keep to letters and digits.
struct Damage {
  const char* name;
  std::vector<char> (*apply)(std::vector<char>);
};

class DamagedFileTest : public ::testing::TestWithParam<Damage> {};

// GoogleTest finds this by the parameter's type and shows the name instead of raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

TEST_P(DamagedFileTest, IsRefusedAndTheProgramGoesOn) {
  const std::string png = pathFor(std::string(GetParam().name) + ".png");
  const std::string gif = pathFor(std::string(GetParam().name) + ".gif");
  // Both files start out whole, so a refusal below comes from the damage applied to them.
  ASSERT_TRUE(writePng(png, testImage(3)));
  ASSERT_TRUE(writeGif(gif, testImage(1)));
  writeAll(png, GetParam().apply(readAll(png)));
  writeAll(gif, GetParam().apply(readAll(gif)));

  std::string error;
  EXPECT_EQ(readPng(png, error), std::nullopt);
  // Shows that the refusal went through pngError; a file that merely failed to open would leave
  // this empty.
  EXPECT_NE(error, "") << "libpng gave no reason";
  EXPECT_EQ(readGif(gif), std::nullopt);
  std::remove(png.c_str());
  std::remove(gif.c_str());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFileTest,
                         ::testing::Values(Damage{"CutInHalf",
                                                  [](std::vector<char> bytes) {
                                                    // The start stays intact, so the reader gets past
                                                    // the signature and fails on the missing rest.
                                                    bytes.resize(bytes.size() / 2);
                                                    return bytes;
                                                  }},
                                           Damage{"HeaderOverwritten",
                                                  [](std::vector<char> bytes) {
                                                    // Eight bytes cover PNG's whole signature and GIF's
                                                    // six-byte one; the size check keeps a shorter file
                                                    // within bounds.
                                                    for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i)
                                                      bytes[i] = 'x';
                                                    return bytes;
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
