// The picture the finished frames have built up so far, as colour codes: whoever shows it maps
// each code through the palette into its own pixels. A frame is drawn at the top-left corner and
// leaves the rest as earlier frames left it. Drawing tells the rectangle whose codes it changed,
// so that only that rectangle has to be shown again.
//
//   CodePicture picture{};                                   // all code 0, as a new window
//   PictureRect changed = drawFrameCodes(picture, codes, width, height);
#pragma once

#include <cstdint>

inline constexpr int canvasWidth = 320;
inline constexpr int canvasHeight = 240;

// Row-major, canvasWidth codes per row.
struct CodePicture {
  std::uint8_t codes[canvasWidth * canvasHeight];
};

// Columns [x, x + width) of rows [y, y + height). Nothing when either size is 0.
struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PictureRect&) const = default;
};

inline constexpr PictureRect wholePicture{0, 0, canvasWidth, canvasHeight};

// The smallest rectangle holding both.
PictureRect unite(const PictureRect& a, const PictureRect& b);

// Copies a frame's width x height codes (row-major, `width` per row; width at most canvasWidth,
// height at most canvasHeight) into the picture's top-left corner and gives the smallest rectangle
// holding every code that is now different; nothing when the frame showed what was there already.
PictureRect drawFrameCodes(CodePicture& picture, const std::uint8_t* codes, int width, int height);
