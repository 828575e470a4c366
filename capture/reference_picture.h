// A screen check's reference: a PNG of at most 320 x 240 whose every colour is one of the
// device's palette, turned into colour codes so that it is compared with the viewer's picture
// code by code. Several codes share a colour (every unlisted code is black), so both sides are
// compared by each code's first code of the same colour: a device that draws black as code 1
// still meets a reference saved from a picture that held code 0. Ignored areas hold
// ignoredCode, which no picture ever holds (0xFF ends a frame on the wire).
//
//   std::string error;
//   std::optional<ReferencePicture> reference = readReferencePicture("menu.png", error);
//   ignoreArea(*reference, {280, 0, 40, 12});
//   PictureDifference difference = compareWithReference(picture, *reference);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stream/code_picture.h"

inline constexpr std::uint8_t ignoredCode = 0xFF;

struct ReferencePicture {
  std::string path;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> codes;  // width x height, row-major: each colour's first code, or ignoredCode
};

// Nothing, with `error` one line without the program's name, when the file cannot be read as a
// PNG, is larger than the picture, or holds a colour of no code: the first such pixel and its
// colour are named.
std::optional<ReferencePicture> readReferencePicture(const std::string& path, std::string& error);

// Marks the part of `area` inside the reference as never compared.
void ignoreArea(ReferencePicture& reference, const PictureRect& area);

struct PictureDifference {
  std::uint64_t pixels = 0;  // compared pixels whose colour differs
  PictureRect within;        // the smallest rectangle holding them; nothing when none differ
};

// The reference against the picture's top-left corner.
PictureDifference compareWithReference(const CodePicture& picture, const ReferencePicture& reference);

// Each code's first code of the same palette colour.
const std::array<std::uint8_t, 256>& firstCodeOfColour();
