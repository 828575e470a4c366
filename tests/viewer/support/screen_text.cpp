#include "screen_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/child_process.h"

namespace {

bool isLight(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0;
}

std::string folded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\xE2\x80\x94") == 0 || text.compare(i, 3, "\xE2\x80\x93") == 0) {  // em, en dash
      i += 2;
      if (out.empty() || out.back() != '-') out += '-';
      continue;
    }
    char c = text[i];
    // Where OCR breaks lines and how many spaces it sees do not matter.
    if (c == '\n' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (c == 'S' || c == 's') c = '5';
    if (c == '?') c = '7';
    if (c == 'g') c = 'q';
    if (c == '-' && !out.empty() && out.back() == '-') continue;
    out += c;
  }
  return out;
}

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
  // A margin and softened pixel steps: tesseract reads a blocky font far better that way. One
  // block of text (page segmentation 6), as the window's boxes are.
  const std::string png = std::string(path) + ".png";
  std::string text =
      runToEnd("/bin/sh", {"-c", "convert pgm:" + std::string(path) + " -bordercolor white -border 20 -blur 0x1.5 " +
                                     png + " && tesseract " + png + " stdout --psm 6"})
          .output;
  std::remove(path);
  std::remove(png.c_str());
  return text;
}

bool readAs(const std::string& text, const std::string& words) {
  return folded(text).find(folded(words)) != std::string::npos;
}
