/*
 * Copies both speeds out of one termios2 request, or gives nothing when it fails.
 */
#include "tests/support/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

std::optional<LineSpeed> lineSpeedOf(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return LineSpeed{t.c_ispeed, t.c_ospeed};
}
