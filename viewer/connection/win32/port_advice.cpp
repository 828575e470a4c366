/*
 * Supplies the Windows advice as a string literal, which callers must not free.
 */
#include "viewer/connection/port_advice.h"

const char* noPortAdvice() {
  return "No serial port found: plug in the device's USB adapter and install its driver; Device Manager shows "
         "its COM port under Ports (COM & LPT)";
}
