/* A device's screen sent to Morqa Screen Capture: a 64x48 picture drawn in RGB565, as many small
 * displays keep theirs, turned into palette codes and sent over the UART as one frame.
 *
 * board_uart_write() stands for the board's own driver: it must not return before every byte has
 * been queued for sending. The line runs at the rate the viewer is given with --baud (115200
 * unless given), 8 data bits, no parity, one stop bit, no flow control. */
#include "../morqa_frame.h"

#define SCREEN_WIDTH 64
#define SCREEN_HEIGHT 48

void board_uart_write(const uint8_t *bytes, size_t count);

static uint8_t screen_codes[SCREEN_HEIGHT][SCREEN_WIDTH];

/* The frame writer's shape of the board's driver. */
static void uart_write(void *ctx, const uint8_t *bytes, size_t count) {
  (void)ctx;
  board_uart_write(bytes, count);
}

/* Red fading to blue from left to right, green growing from top to bottom, in RGB565; shifts
 * only, as a Cortex-M0 has no divide instruction. */
static uint16_t test_pixel(unsigned x, unsigned y) {
  const unsigned r5 = 31u - (x >> 1);
  const unsigned g6 = (y * 21u) >> 4;
  const unsigned b5 = x >> 1;
  return (uint16_t)(r5 << 11 | g6 << 5 | b5);
}

void send_test_screen(void) {
  unsigned x, y;
  for (y = 0; y < SCREEN_HEIGHT; ++y)
    for (x = 0; x < SCREEN_WIDTH; ++x) screen_codes[y][x] = morqa_code_from_rgb565(test_pixel(x, y));
  morqa_send_frame(&screen_codes[0][0], SCREEN_WIDTH, SCREEN_WIDTH, SCREEN_HEIGHT, uart_write, NULL);
}
