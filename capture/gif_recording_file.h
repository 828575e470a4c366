// An animated GIF that is a whole, valid file after every image, so that a recording killed at any
// moment keeps every image written before. The device's 256 colours are the global colour table,
// so each image stores the frame's own codes; an image covers the frame's rectangle at the top-left
// and is left in place under the next, exactly as the window draws frames.
//
// The trailer byte ends the file after every image. A new image is written behind the trailer
// first and the trailer is then replaced by the image's first byte, one byte written alone: until
// that byte lands the file still ends at the old trailer, and decoders stop there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

class GifRecordingFile {
 public:
  GifRecordingFile() = default;
  ~GifRecordingFile();  // closes the file as it is, still valid
  GifRecordingFile(const GifRecordingFile&) = delete;
  GifRecordingFile& operator=(const GifRecordingFile&) = delete;

  // Takes `fd`, a new empty file, and writes the header and palette.
  bool begin(int fd, std::string& error);
  // An image of width x height codes at the top-left; its delay is set by the next setLastDelay.
  bool addImage(const std::uint8_t* codes, int width, int height, std::string& error);
  // How long, in hundredths of a second, the latest image shows.
  bool setLastDelay(std::uint16_t centiseconds, std::string& error);
  bool end(std::string& error);

  std::uint64_t images() const { return imageCount; }

 private:
  bool writeTail(std::string& error);

  int fd = -1;
  GifFileType* encoder = nullptr;
  std::vector<std::uint8_t> pending;  // what the encoder wrote since the last image
  std::uint64_t trailerAt = 0;        // offset of the trailer byte
  std::uint64_t lastDelayAt = 0;
  std::uint64_t imageCount = 0;
  std::vector<std::uint8_t> row;
};
