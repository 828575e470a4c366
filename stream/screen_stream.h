// The device's screen stream: a four-byte big-endian header (width, height), one colour code per
// pixel and the end byte 0xFF. decodeByte (one byte) and decodeBytes (a run of them, to the same
// effect as decodeByte on each) collect one frame into the frame store and hand it on with
// renderFrame when its end byte arrives, on the thread that delivers the bytes. Nothing here
// draws pixels: the frame's codes go to whoever builds the picture from them (the capture's
// fan-out). One thread at a time may feed them: nothing here is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/code_picture.h"
#include "stream/line_counts.h"
#include "stream/palette.h"

inline constexpr std::uint16_t frameMaxWidth = canvasWidth;
inline constexpr std::uint16_t frameMaxHeight = canvasHeight;
inline constexpr std::uint32_t frameStoreCells = frameMaxWidth * frameMaxHeight;

// The colour codes of the current frame, row-major with `width` codes per row. The header's four
// bytes are collected in cells 0 to 3 before the codes overwrite them.
struct FrameStore {
  std::uint8_t cells[frameStoreCells];
  std::uint16_t width;   // 0 to frameMaxWidth
  std::uint16_t height;  // 0 to frameMaxHeight
};

enum class DecoderPhase : std::uint8_t {
  Header = 0,
  Pixels = 1,
};

struct ScreenDecoder {
  DecoderPhase decoderPhase = DecoderPhase::Header;
  std::uint8_t headerCount = 0;   // header bytes of this header so far
  std::uint32_t frameCells = 0;   // width * height after clamping
  std::uint32_t pixelCount = 0;   // codes received in this frame, stored or dropped
  std::uint32_t headerCells = 0;  // width * height as the header gave them, before clamping
  // Set when a connection starts: its first frame may be the tail of one the device was already
  // sending, so it is drawn only if exactly headerCells codes came.
  bool firstFrameOfConnection = false;
};

extern FrameStore frameStore;
extern ScreenDecoder screenDecoder;

// Start-up state: every cell 0 and no codes counted. Only before any thread decodes.
void clearFrameStore();

// A new connection: the decoder waits for a header, whatever the last connection left half done,
// the first frame must come whole to be drawn, and the line counts start again. The frame store
// and the picture stay as they are. Only while no thread decodes.
void startConnection();

void decodeByte(std::uint8_t b);
void decodeBytes(const std::uint8_t* bytes, std::size_t size);

// Receives each finished frame (the store's width x height codes) on the decoding thread. It must
// take what it needs before returning: the next frame overwrites the store.
using FrameEndHandler = void (*)(const FrameStore& frame);

// Set before any thread decodes; null drops the frames.
void setFrameEndHandler(FrameEndHandler handler);

// Hands the finished frame to the frame-end handler.
void renderFrame();
