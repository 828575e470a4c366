/*
 * Repeats a list of frames into a pseudo-terminal from a thread that starts with the object and is
 * joined by its destructor, which sets the shared stop flag first.
 */
#include "bench/frame_flood.h"

#include <chrono>

#include "bench/frame_bytes.h"

using namespace std::chrono_literals;

FrameFlood::FrameFlood(PseudoTerminal& device, FloodFrames frames, double bytesPerSecond)
    : toSend(frames.empty() ? FloodFrames{fullFrame()} : std::move(frames)), writer([this, &device, bytesPerSecond] {
        const auto start = std::chrono::steady_clock::now();
        const auto due = [&] {
          return bytesPerSecond * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        double sent = 0;
        for (std::size_t next = 0; !stop.load(); next = (next + 1) % toSend.size()) {
          const std::vector<std::uint8_t>& frame = toSend[next];
          // Holds a frame back until its last byte is due: at 768,050 bytes/s a 76,805-byte frame
          // starts 0.1 s in. Short sleeps let a stop through.
          while (bytesPerSecond > 0 && sent + static_cast<double>(frame.size()) > due() && !stop.load())
            std::this_thread::sleep_for(1ms);
          // A flood waits for its reader however long: only `stop` or a gone reader ends it.
          if (stop.load() || !device.send(frame, std::chrono::hours(24), &stop)) break;
          sent += static_cast<double>(frame.size());
          written.fetch_add(1);
        }
      }) {}

FrameFlood::~FrameFlood() {
  stop.store(true);
  writer.join();
}
