// An animated GIF that is a whole, valid file after every image. The device's 256 colours are the
// global colour table, so each image stores the picture's own codes; an image covers the changed
// rectangle and is left in place under the next, so the file shows the whole picture at every
// image. Inside the rectangle a pixel that did not change is the code 0xFF, which the device
// never draws (it ends a frame) and which the file marks transparent: runs of it cost next to
// nothing, so an image costs about what changed. GIF counts its delays in hundredths of a second.
//
// The trailer byte ends the file after every image. A new image is written behind the trailer
// first and the trailer is then replaced by the image's first byte, one byte written alone: until
// that byte lands the file still ends at the old trailer, and decoders stop there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/animation_file.h"

struct GifFileType;

class GifAnimationFile : public AnimationFile {
 public:
  GifAnimationFile() = default;
  ~GifAnimationFile() override;
  GifAnimationFile(const GifAnimationFile&) = delete;
  GifAnimationFile& operator=(const GifAnimationFile&) = delete;

  bool begin(int fd, const CodePicture& first, std::string& error) override;
  bool addImage(const CodePicture& picture, const CodePicture& before, const PictureRect& changed,
                std::string& error) override;
  bool setLastDuration(std::chrono::milliseconds duration, std::string& error) override;
  bool end(std::string& error) override;

 private:
  bool writeImage(const CodePicture& picture, const CodePicture* before, const PictureRect& changed,
                  std::string& error);
  bool writeTail(std::string& error);

  int fd = -1;
  GifFileType* encoder = nullptr;
  std::vector<std::uint8_t> pending;  // what the encoder wrote since the last image
  std::uint64_t trailerAt = 0;        // offset of the trailer byte
  std::uint64_t lastDelayAt = 0;
  bool anyImage = false;
  std::vector<std::uint8_t> row;
};
