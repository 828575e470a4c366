// What the screen check's tests make and read: pictures of colour codes, reference PNGs written
// by Pillow from those codes' colours (so the program reads RGB files it did not write), and a
// JUnit report read by Python's XML parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/code_picture.h"

// 320 x 240 colour codes, row-major.
using CodeCanvas = std::vector<std::uint8_t>;

CodeCanvas canvasOf(std::uint8_t code);
// The same with a rectangle in another code.
CodeCanvas withBlock(CodeCanvas canvas, const PictureRect& block, std::uint8_t code);

// The top-left width x height of `canvas` as a PNG of palette colours; false when Pillow fails.
bool writeReference(const std::string& path, const CodeCanvas& canvas, int width = canvasWidth,
                    int height = canvasHeight);
// A PNG of exactly these 0xRRGGBB pixels.
bool writeRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height);

// The codes' colours, 0x00RRGGBB, of the top-left width x height.
std::vector<std::uint32_t> coloursOf(const CodeCanvas& canvas, int width = canvasWidth, int height = canvasHeight);

struct JunitTestCase {
  std::string name;
  double seconds = -1;
  std::string outcome;  // "passed", "failure" or "skipped"
  std::string message;  // a failure's message attribute
  std::string details;  // a failure's text
};
struct JunitReport {
  bool read = false;
  std::string error;  // the parser's, when not read
  std::vector<JunitTestCase> cases;
  std::string suiteCounts;  // "tests=N failures=N skipped=N" of the one test suite
};

// Parsed by Python's xml.etree, which knows nothing of the program's writer.
JunitReport readJunitReport(const std::string& path);
