/* morqa_frame.h: the device's side of Morqa Screen Capture's serial line, for firmware.
 *
 * A frame on the line is a 4-byte header (width, then height, each 16-bit big-endian), one
 * colour code per pixel, rows top to bottom, each row left to right, then the end byte 0xFF
 * (docs/protocol.md has the whole format and the palette). This header builds such frames and
 * turns colours into codes. It is plain C99 with no allocation, no stdio and no floating point,
 * and needs only <stdint.h> and <stddef.h>: include it in any one or more files (every function
 * is static inline).
 *
 *   typedef void (*morqa_write_fn)(void *ctx, const uint8_t *bytes, size_t count);
 *   void morqa_send_frame(const uint8_t *codes, size_t stride, uint16_t width, uint16_t height,
 *                         morqa_write_fn write, void *ctx);
 *   uint8_t morqa_code_from_rgb888(uint8_t r, uint8_t g, uint8_t b);
 *   uint8_t morqa_code_from_rgb565(uint16_t rgb565);
 *
 * morqa_send_frame sends the top-left width x height rectangle of a picture of codes whose rows
 * are `stride` codes long (stride must be at least the width it sends). A width above 320 or a
 * height above 240 is cut to 320 or 240, in the header and in the codes sent, so the viewer shows
 * exactly the top-left 320x240. A code 0xFF in the picture is sent as 0x00 (both show black),
 * so the frame never ends early. The bytes go to `write` through a buffer of
 * MORQA_SEND_BUFFER bytes on the stack (64 unless defined before including this file): each
 * call but the last passes a full buffer, and a small frame goes out in one call.
 *
 * The colour functions give the code whose palette colour is nearest: the smallest squared
 * distance (dr*dr + dg*dg + db*db), the lowest code on a tie, so black is always 0x00 and 0xFF
 * never comes out. They are a function over a table of the 85 colours the palette has besides
 * black (255 bytes of constant data), not a 64 K table: each call compares against all 86. RGB565
 * is first widened to RGB888 by repeating its top bits (r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4).
 */
#ifndef MORQA_FRAME_H
#define MORQA_FRAME_H

#include <stddef.h>
#include <stdint.h>

#define MORQA_MAX_WIDTH 320u
#define MORQA_MAX_HEIGHT 240u
#define MORQA_END_OF_FRAME 0xFFu

#ifndef MORQA_SEND_BUFFER
#define MORQA_SEND_BUFFER 64
#endif

#if MORQA_SEND_BUFFER < 8
#error "MORQA_SEND_BUFFER must hold at least 8 bytes"
#endif

typedef void (*morqa_write_fn)(void *ctx, const uint8_t *bytes, size_t count);

/* The palette's colours besides black, in code order: greys 0x03 to 0x07, then for each hue h
 * from 0x0 to 0xF the codes h*16 + 0xA to h*16 + 0xE. Every other code is black. */
static const uint8_t morqa_palette_rgb[85][3] = {
    {0x38, 0x38, 0x38}, {0x73, 0x73, 0x73}, {0xAB, 0xAB, 0xAB}, {0xE5, 0xE5, 0xE5}, {0xFF, 0xFF, 0xFF},
    {0x2A, 0x02, 0x78}, {0x45, 0x09, 0xB7}, {0x79, 0x4A, 0xCF}, {0xA3, 0x8B, 0xCB}, {0xC0, 0xB3, 0xD7},
    {0x09, 0x0B, 0x83}, {0x12, 0x13, 0xA8}, {0x4D, 0x4F, 0xC0}, {0x7E, 0x81, 0xBE}, {0xA8, 0xA8, 0xCA},
    {0x1A, 0x39, 0x6E}, {0x25, 0x54, 0xA1}, {0x40, 0x72, 0xC0}, {0x6D, 0x8D, 0xC0}, {0xA5, 0xB4, 0xCC},
    {0x13, 0x2B, 0x3B}, {0x22, 0x57, 0x79}, {0x2E, 0x7C, 0xAC}, {0x6C, 0x9F, 0xBE}, {0xA2, 0xBB, 0xCC},
    {0x1D, 0x29, 0x2C}, {0x41, 0x62, 0x6B}, {0x4F, 0x8F, 0xA0}, {0x7F, 0xAE, 0xBB}, {0xAF, 0xC3, 0xC9},
    {0x20, 0x30, 0x27}, {0x44, 0x6B, 0x57}, {0x6D, 0x9C, 0x85}, {0x8E, 0xB4, 0xA2}, {0xB2, 0xCA, 0xBF},
    {0x11, 0x3F, 0x15}, {0x1C, 0x7B, 0x27}, {0x32, 0xA2, 0x3A}, {0x78, 0xB8, 0x7B}, {0xB3, 0xCB, 0xB5},
    {0x1C, 0x35, 0x14}, {0x37, 0x69, 0x24}, {0x69, 0xA6, 0x42}, {0x92, 0xBD, 0x75}, {0xBE, 0xCC, 0xB3},
    {0x2F, 0x36, 0x11}, {0x5A, 0x68, 0x1F}, {0x94, 0xA5, 0x4C}, {0xAD, 0xB6, 0x86}, {0xC8, 0xCB, 0xB0},
    {0x48, 0x3A, 0x13}, {0x72, 0x5E, 0x20}, {0x9F, 0x84, 0x42}, {0xB6, 0xA0, 0x72}, {0xCB, 0xC0, 0xA8},
    {0x58, 0x37, 0x0E}, {0x7B, 0x4F, 0x14}, {0xA3, 0x76, 0x37}, {0xBC, 0xA0, 0x7B}, {0xCA, 0xBA, 0xA5},
    {0x73, 0x22, 0x07}, {0xA1, 0x33, 0x0E}, {0xB8, 0x6E, 0x4C}, {0xC0, 0xA0, 0x91}, {0xCC, 0xBA, 0xB2},
    {0x67, 0x14, 0x1F}, {0x9C, 0x25, 0x32}, {0xBC, 0x73, 0x7F}, {0xBB, 0x97, 0x9E}, {0xCB, 0xB4, 0xB9},
    {0x74, 0x1E, 0x48}, {0x98, 0x2B, 0x60}, {0xB8, 0x68, 0x91}, {0xBE, 0x8D, 0xA7}, {0xCA, 0xAF, 0xBD},
    {0x4F, 0x11, 0x45}, {0x79, 0x1A, 0x6C}, {0xAC, 0x43, 0x9D}, {0xBC, 0x85, 0xB5}, {0xC8, 0xB2, 0xC5},
    {0x42, 0x0F, 0x65}, {0x66, 0x1A, 0x96}, {0x9F, 0x5A, 0xC9}, {0xB0, 0x85, 0xCB}, {0xCB, 0xB7, 0xD6},
};

/* The code after `code` among those of morqa_palette_rgb: counted on rather than divided out, as
 * small cores have no divide instruction. */
static inline uint8_t morqa_next_palette_code(uint8_t code) {
  if (code == 0x07u) return 0x0Au;
  if ((code & 0x0Fu) == 0x0Eu) return (uint8_t)(code + 0x0Cu);
  return (uint8_t)(code + 1u);
}

static inline uint8_t morqa_code_from_rgb888(uint8_t r, uint8_t g, uint8_t b) {
  /* Black (0x00) is the lowest code of all; a colour must be strictly nearer to beat it. */
  uint32_t best_distance = (uint32_t)r * r + (uint32_t)g * g + (uint32_t)b * b;
  uint8_t best = 0x00u;
  uint8_t code = 0x03u;
  unsigned i;
  for (i = 0; i < 85u && best_distance != 0; ++i, code = morqa_next_palette_code(code)) {
    const int32_t dr = (int32_t)r - morqa_palette_rgb[i][0];
    const int32_t dg = (int32_t)g - morqa_palette_rgb[i][1];
    const int32_t db = (int32_t)b - morqa_palette_rgb[i][2];
    const uint32_t distance = (uint32_t)(dr * dr + dg * dg + db * db);
    if (distance < best_distance) {
      best_distance = distance;
      best = code;
    }
  }
  return best;
}

static inline uint8_t morqa_code_from_rgb565(uint16_t rgb565) {
  const unsigned r5 = (rgb565 >> 11) & 0x1Fu;
  const unsigned g6 = (rgb565 >> 5) & 0x3Fu;
  const unsigned b5 = rgb565 & 0x1Fu;
  return morqa_code_from_rgb888((uint8_t)(r5 << 3 | r5 >> 2), (uint8_t)(g6 << 2 | g6 >> 4),
                                (uint8_t)(b5 << 3 | b5 >> 2));
}

static inline void morqa_send_frame(const uint8_t *codes, size_t stride, uint16_t width, uint16_t height,
                                    morqa_write_fn write, void *ctx) {
  uint8_t buffer[MORQA_SEND_BUFFER];
  size_t used = 0;
  const uint16_t w = width > MORQA_MAX_WIDTH ? (uint16_t)MORQA_MAX_WIDTH : width;
  const uint16_t h = height > MORQA_MAX_HEIGHT ? (uint16_t)MORQA_MAX_HEIGHT : height;
  uint16_t x, y;

  buffer[used++] = (uint8_t)(w >> 8);
  buffer[used++] = (uint8_t)w;
  buffer[used++] = (uint8_t)(h >> 8);
  buffer[used++] = (uint8_t)h;
  for (y = 0; y < h; ++y) {
    const uint8_t *row = codes + (size_t)y * stride;
    for (x = 0; x < w; ++x) {
      const uint8_t code = row[x];
      if (used == sizeof buffer) {
        write(ctx, buffer, used);
        used = 0;
      }
      buffer[used++] = code == MORQA_END_OF_FRAME ? 0x00u : code;
    }
  }
  if (used == sizeof buffer) {
    write(ctx, buffer, used);
    used = 0;
  }
  buffer[used++] = (uint8_t)MORQA_END_OF_FRAME;
  write(ctx, buffer, used);
}

#endif /* MORQA_FRAME_H */
