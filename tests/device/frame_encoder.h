// device/morqa_frame.h as the C++ tests reach it: compiled as C99 in frame_encoder.c, the way
// firmware compiles it, and called through these names.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
using EncoderWrite = void (*)(void* ctx, const std::uint8_t* bytes, std::size_t count);
void encoderSendFrame(const std::uint8_t* codes, std::size_t stride, std::uint16_t width, std::uint16_t height,
                      EncoderWrite write, void* ctx);
std::uint8_t encoderCodeFromRgb888(std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::uint8_t encoderCodeFromRgb565(std::uint16_t rgb565);
}
