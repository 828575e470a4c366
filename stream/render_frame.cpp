/*
 * Passes the shared frame store to one replaceable handler.
 */
#include "stream/screen_stream.h"

namespace {

FrameEndHandler frameEndHandler = nullptr;

}  // namespace

void setFrameEndHandler(FrameEndHandler handler) { frameEndHandler = handler; }

void renderFrame() {
  // Runs synchronously, so a slow handler holds up decoding.
  if (frameEndHandler) frameEndHandler(frameStore);
}
