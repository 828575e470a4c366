// The file formats a recording can be written in, behind one small interface, so that the recorder
// (capture/recorder.h) keeps every rule of what is stored when and a format only says how. A
// format writes into a descriptor it is given and never names, moves or closes the file. The
// recorder asks, in this order: begin with the whole first picture, then for each later picture
// its changed rectangle, each image's duration once the next one is known, and end. After every
// call that succeeds the file must read as a whole animation of the images so far, so that a kill
// at any moment loses nothing already written. Adding a format is a class here and one line in
// animation_formats.cpp, where the file extension picks it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/frame_sink.h"

class AnimationFile {
 public:
  virtual ~AnimationFile() = default;
  // `fd` is an empty file, written at offsets from 0; it stays the caller's.
  virtual bool begin(int fd, const CodePicture& first, std::string& error) = 0;
  // The next image: `picture` is the whole picture; only `changed` of it differs from `before`, the
  // picture the file shows so far.
  virtual bool addImage(const CodePicture& picture, const CodePicture& before, const PictureRect& changed,
                        std::string& error) = 0;
  // How long the latest image shows, a whole number of hundredths of a second.
  virtual bool setLastDuration(std::chrono::milliseconds duration, std::string& error) = 0;
  virtual bool end(std::string& error) = 0;
};

// The format a file name's extension picks (in any case), or null.
std::unique_ptr<AnimationFile> animationFileFor(const std::string& path);
// The extension of the format recordings are named with when the user gives no name: ".gif".
const char* defaultAnimationExtension();
// The extensions written, for a message: ".gif".
std::string animationExtensions();
