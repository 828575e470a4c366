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

constexpr auto kReaderPoll = 50ms;
// A viewer sets its line up just after opening it; bytes sent in between could be flushed
// away with the header among them.
constexpr auto kReaderSettle = 250ms;
constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL;

enum class Sent { Whole, ReaderLeft, Stopped, Failed };

class FrameSender {
 public:
  FrameSender(DeviceLine& line, StopSignals& signals, bool paced) : line_(line), signals_(signals), paced_(paced) {}

  void restartPacing() { pacer_.restart(Clock::now()); }
  const std::string& error() const { return error_; }

  Sent send(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
      if (paced_) {
        const auto now = Clock::now();
        const auto due = pacer_.nextSendTime(now);
        if (due > now) {
          const short events = signals_.wait(line_.fd(), 0, due - now);
          if (signals_.stopRequested()) return Sent::Stopped;
          if (events & kHangUp) return hungUp();
          continue;
        }
      }
      const short events = signals_.wait(line_.fd(), POLLOUT, std::nullopt);
      if (signals_.stopRequested()) return Sent::Stopped;
      if (events & kHangUp) return hungUp();
      if (!(events & POLLOUT)) continue;

      const std::size_t want = paced_ ? std::min(LinePacer::kChunkBytes, bytes.size() - offset) : bytes.size() - offset;
      const ssize_t written = ::write(line_.fd(), bytes.data() + offset, want);
      if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        if (errno == EIO) return hungUp();
        error_ = std::string("write failed: ") + std::strerror(errno);
        return Sent::Failed;
      }
      offset += static_cast<std::size_t>(written);
      pacer_.sent(static_cast<std::size_t>(written));
    }
    return Sent::Whole;
  }

 private:
  Sent hungUp() {
    if (line_.readersComeAndGo()) return Sent::ReaderLeft;
    error_ = "the line hung up";
    return Sent::Failed;
  }

  DeviceLine& line_;
  StopSignals& signals_;
  bool paced_;
  LinePacer pacer_;
  std::string error_;
};

// False when stopped first.
bool awaitReader(DeviceLine& line, StopSignals& signals, std::ostream& log) {
  if (!line.readersComeAndGo()) return true;
  for (bool told = false;;) {
    while (!line.hasReader()) {
      if (!told) log << "morqa-sim: waiting for a reader to open " << line.name() << std::endl;
      told = true;
      signals.sleepFor(kReaderPoll);
      if (signals.stopRequested()) return false;
    }
    signals.sleepFor(kReaderSettle);
    if (signals.stopRequested()) return false;
    if (line.hasReader()) break;
  }
  log << "morqa-sim: reader connected, streaming" << std::endl;
  return true;
}

}  // namespace

StreamOutcome streamFrames(DeviceLine& line, const StreamPlan& plan, StopSignals& signals, std::ostream& log) {
  StreamOutcome outcome;
  FrameSender sender(line, signals, plan.paced);
  std::size_t next = 0;
  bool connected = false;

  while (!plan.frames.empty()) {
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
  line.drain(signals);
  return outcome;
}
