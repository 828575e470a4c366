#!/usr/bin/env bash
# The encoder header and its example built for a Cortex-M0 with Debian's arm-none-eabi-gcc, as
# firmware builds them: not a warning, and nothing called that the header does not bring (no
# library division, memcpy or floating point helper). Prints the send function's code size.
set -euo pipefail
source_dir=${1:?usage: cortex_m0_build.sh SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags=(-std=c99 -Wall -Wextra -pedantic -Werror -mcpu=cortex-m0 -mthumb -Os)

arm-none-eabi-gcc "${flags[@]}" -c "$source_dir/device/examples/uart_test_screen.c" -o "$scratch/example.o"
undefined=$(arm-none-eabi-nm -u "$scratch/example.o" | awk '{print $2}')
if [ "$undefined" != board_uart_write ]; then
  echo "the example needs more than the board's UART driver: $undefined" >&2
  exit 1
fi

cat > "$scratch/probe.c" <<'PROBE'
#include "device/morqa_frame.h"
void probe_send(const uint8_t *c, size_t s, uint16_t w, uint16_t h, morqa_write_fn f, void *x);
void probe_send(const uint8_t *c, size_t s, uint16_t w, uint16_t h, morqa_write_fn f, void *x) {
  morqa_send_frame(c, s, w, h, f, x);
}
uint8_t probe_rgb565(uint16_t v);
uint8_t probe_rgb565(uint16_t v) { return morqa_code_from_rgb565(v); }
PROBE
arm-none-eabi-gcc "${flags[@]}" -I "$source_dir" -c "$scratch/probe.c" -o "$scratch/probe.o"
undefined=$(arm-none-eabi-nm -u "$scratch/probe.o")
if [ -n "$undefined" ]; then
  echo "the encoder calls what it does not bring: $undefined" >&2
  exit 1
fi
arm-none-eabi-nm -S --size-sort "$scratch/probe.o" | while read -r _ size _ name; do
  echo "$name: $((16#$size)) bytes"
done
