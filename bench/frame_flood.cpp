#include "bench/frame_flood.h"

#include <chrono>

#include "bench/frame_bytes.h"

FrameFlood::FrameFlood(PseudoTerminal& device)
    : writer([this, &device] {
        const std::vector<std::uint8_t> frame = fullFrame();
        // A flood waits for its reader however long: only `stop` or a gone reader ends it.
        while (device.send(frame, std::chrono::hours(24), &stop)) {
        }
      }) {}

FrameFlood::~FrameFlood() {
  stop.store(true);
  writer.join();
}
