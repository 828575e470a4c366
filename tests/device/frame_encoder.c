/* The encoder header compiled as C99, as firmware compiles it, for the C++ tests. */
#include "device/morqa_frame.h"

void encoderSendFrame(const uint8_t *codes, size_t stride, uint16_t width, uint16_t height, morqa_write_fn write,
                      void *ctx);
uint8_t encoderCodeFromRgb888(uint8_t r, uint8_t g, uint8_t b);
uint8_t encoderCodeFromRgb565(uint16_t rgb565);

void encoderSendFrame(const uint8_t *codes, size_t stride, uint16_t width, uint16_t height, morqa_write_fn write,
                      void *ctx) {
  morqa_send_frame(codes, stride, width, height, write, ctx);
}

uint8_t encoderCodeFromRgb888(uint8_t r, uint8_t g, uint8_t b) { return morqa_code_from_rgb888(r, g, b); }

uint8_t encoderCodeFromRgb565(uint16_t rgb565) { return morqa_code_from_rgb565(rgb565); }
