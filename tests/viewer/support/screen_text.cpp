#include "screen_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

bool isLight(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0; }

}  // namespace

std::string textIn(const Screenshot& shot) {
  char path[] = "/tmp/morqa-ocr-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << shot.width << " " << shot.height << "\n255\n";
    for (const std::uint32_t pixel : shot.pixels) out.put(isLight(pixel) ? '\0' : '\xFF');
  }
  // One block of text, as the window's boxes are.
  const std::string command = std::string("tesseract ") + path + " stdout --psm 6 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  std::remove(path);
  return text;
}
