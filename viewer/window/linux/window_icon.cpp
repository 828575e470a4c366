// The SVG drawn at build time into a PNG compiled into the program (windowIconPng), read with
// libpng here and handed to SDL, which sets it as the window's _NET_WM_ICON.
#include "viewer/window/window_icon.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SDL.h"

extern const unsigned char windowIconPng[];
extern const std::size_t windowIconPngSize;

void setWindowIcon() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, windowIconPng, windowIconPngSize)) return;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return;
  }
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  // Bytes R, G, B, A in memory, whatever the machine's byte order.
  const bool bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
  SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(
      pixels.data(), width, height, 32, width * 4, bigEndian ? 0xFF000000 : 0x000000FF,
      bigEndian ? 0x00FF0000 : 0x0000FF00, bigEndian ? 0x0000FF00 : 0x00FF0000, bigEndian ? 0x000000FF : 0xFF000000);
  if (!icon) return;
  // SDL copies the icon: the pixels may go with this function.
  SDL_WM_SetIcon(icon, nullptr);
  SDL_FreeSurface(icon);
}
