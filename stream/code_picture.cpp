/*
 * Draws a frame by copying, in each row, only the span from the first to the last differing code,
 * and grows one rectangle around those spans.
 */
#include "stream/code_picture.h"

#include <algorithm>
#include <cstring>

PictureRect unite(const PictureRect& a, const PictureRect& b) {
  // An empty rectangle's corner must not stretch the result towards it.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

PictureRect drawFrameCodes(CodePicture& picture, const std::uint8_t* codes, int width, int height) {
  int left = width;
  int right = 0;
  int top = height;
  int bottom = 0;
  for (int y = 0; y < height; ++y, codes += width) {
    std::uint8_t* row = picture.codes + y * canvasWidth;
    // Most rows of a live picture are as they were: one comparison passes over them.
    if (std::memcmp(row, codes, static_cast<std::size_t>(width)) == 0) continue;
    // Neither scan needs a bounds check, since the row is known to differ somewhere. With
    // differences at columns 2 and 5, first is 2, end is 6 and four codes are copied.
    int first = 0;
    while (row[first] == codes[first]) ++first;
    int end = width;  // one past the last code that differs
    while (row[end - 1] == codes[end - 1]) --end;
    std::memcpy(row + first, codes + first, static_cast<std::size_t>(end - first));
    left = std::min(left, first);
    right = std::max(right, end);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom == 0) return {};
  return {left, top, right - left, bottom - top};
}
