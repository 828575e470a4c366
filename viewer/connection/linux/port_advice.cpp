/*
 * Supplies the advice text for Linux when no serial port is found.
 */
#include "viewer/connection/port_advice.h"

const char* noPortAdvice() {
  return "No serial port found: plug in the device's USB adapter, or set MORQA_COM1 to its device, for example "
         "MORQA_COM1=/dev/ttyUSB0";
}
