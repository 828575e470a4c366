/*
 * Sends a plan's frames down a serial line one after another, waiting for a reader where readers
 * come and go. streamFrames picks the next frame, awaitReader holds it back until the line has a
 * reader, and FrameSender writes its bytes, paced to the baud rate if the plan asks for it. Stop
 * requests are looked at after each wait, so one can end the stream in the middle of a frame.
 */
#include "tools/frame_streamer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <span>

#include "tools/line_pacing.h"

namespace {

using namespace std::chrono_literals;
using Clock = LinePacer::Clock;

constexpr auto readerPoll = 50ms;
// A viewer sets its line up just after opening it; bytes sent in between could be flushed
// away with the header among them.
constexpr auto readerSettle = 250ms;
constexpr short hangUp = POLLHUP | POLLERR | POLLNVAL;

// A start bit, 8 data bits and a stop bit.
constexpr std::uint32_t bitsPerByte = 10;

enum class Sent { Whole, ReaderLeft, Stopped, Failed };

class FrameSender {
 public:
  // The pacer gets at least 1 byte a second: 115200 baud gives 11520, while a rate under 10 would
  // divide to 0.
  FrameSender(DeviceLine& line, StopSignals& signals, bool paced, std::uint32_t baudRate)
      : deviceLine(line), stopSignals(signals), pacedToLine(paced), pacer(std::max(baudRate / bitsPerByte, 1u)) {}

  void restartPacing() { pacer.restart(Clock::now()); }
  const std::string& error() const { return failure; }

  Sent send(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
      if (pacedToLine) {
        const auto now = Clock::now();
        const auto due = pacer.nextSendTime(now);
        if (due > now) {
          // No events are asked for, as poll reports a hang-up regardless, while POLLOUT would end
          // the wait at once on a writable line. Afterwards the due time is worked out anew.
          const short events = stopSignals.wait(deviceLine.fd(), 0, due - now);
          if (stopSignals.stopRequested()) return Sent::Stopped;
          if (events & hangUp) return hungUp();
          continue;
        }
      }
      const short events = stopSignals.wait(deviceLine.fd(), POLLOUT, std::nullopt);
      if (stopSignals.stopRequested()) return Sent::Stopped;
      if (events & hangUp) return hungUp();
      if (!(events & POLLOUT)) continue;

      const std::size_t want =
          pacedToLine ? std::min(LinePacer::chunkBytes, bytes.size() - offset) : bytes.size() - offset;
      const ssize_t written = ::write(deviceLine.fd(), bytes.data() + offset, want);
      if (written < 0) {
        // Nothing was written, so the same bytes are offered again after another wait.
        if (errno == EAGAIN || errno == EINTR) continue;
        if (errno == EIO) return hungUp();
        failure = std::string("write failed: ") + std::strerror(errno);
        return Sent::Failed;
      }
      offset += static_cast<std::size_t>(written);
      pacer.sent(static_cast<std::size_t>(written));
    }
    return Sent::Whole;
  }

 private:
  Sent hungUp() {
    if (deviceLine.readersComeAndGo()) return Sent::ReaderLeft;
    failure = "the line hung up";
    return Sent::Failed;
  }

  DeviceLine& deviceLine;
  StopSignals& stopSignals;
  bool pacedToLine;
  LinePacer pacer;
  std::string failure;
};

}  // namespace

bool awaitReader(DeviceLine& line, StopSignals& signals, std::ostream& log) {
  if (!line.readersComeAndGo()) return true;
  for (bool told = false;;) {
    while (!line.hasReader()) {
      if (!told) log << "morqa-sim: waiting for a reader to open " << line.name() << std::endl;
      told = true;
      signals.sleepFor(readerPoll);
      if (signals.stopRequested()) return false;
    }
    signals.sleepFor(readerSettle);
    if (signals.stopRequested()) return false;
    // The reader may have left again while the line settled; the wait then starts over without
    // repeating its log line.
    if (line.hasReader()) break;
  }
  log << "morqa-sim: reader connected, streaming" << std::endl;
  return true;
}

StreamOutcome streamFrames(DeviceLine& line, const StreamPlan& plan, StopSignals& signals, std::ostream& log) {
  StreamOutcome outcome;
  FrameSender sender(line, signals, plan.paced, plan.baudRate);
  std::size_t next = 0;
  bool connected = false;

  while (!plan.frames.empty()) {
    // Tested before a reader is awaited: three looped frames with a limit of 7 go out as 0, 1, 2,
    // 0, 1, 2, 0, and then the loop ends.
    if (plan.frameLimit && outcome.framesSent >= *plan.frameLimit) break;
    if (next == plan.frames.size()) {
      if (!plan.loop) break;
      next = 0;
    }
    if (!connected) {
      if (!awaitReader(line, signals, log)) return outcome;
      connected = true;
      sender.restartPacing();
    }
    switch (sender.send(plan.frames[next])) {
      case Sent::Whole:
        ++outcome.framesSent;
        ++next;
        break;
      // next stays as it is, so a frame cut off midway goes to the next reader from its first byte
      // and is counted only once sent whole.
      case Sent::ReaderLeft:
        // Said once the line is clean, so that whoever reads the log may open it again at once.
        line.dropUnread();
        log << "morqa-sim: the reader closed " << line.name() << std::endl;
        connected = false;
        break;
      case Sent::Stopped:
        return outcome;
      case Sent::Failed:
        outcome.error = sender.error();
        return outcome;
    }
  }
  // Reached when the frames or the limit run out; a stop or a failure returns above without
  // draining.
  line.drain(signals);
  return outcome;
}
