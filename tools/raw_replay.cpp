/*
 * Sends a recorded raw line file down a device line, reading the file twice. checkReplayFile goes
 * through it without sending and hands back the recorded rate, so the line can be set up;
 * replayFile then opens it again, waits for a reader and passes the records one by one to sendAll.
 * Both accept a file whose last record is cut short. A stop signal ends the replay with an empty
 * error, and `bytesSent` counts only records that went out whole.
 */
#include "tools/raw_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "capture/raw_format.h"
#include "tools/frame_streamer.h"
#include "tools/unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr short hangUp = POLLHUP | POLLERR | POLLNVAL;

enum class Sent { Whole, Stopped, ReaderLeft, Failed };

Sent sendAll(DeviceLine& line, const std::vector<std::uint8_t>& bytes, StopSignals& signals, std::string& error) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const short events = signals.wait(line.fd(), POLLOUT, std::nullopt);
    if (signals.stopRequested()) return Sent::Stopped;
    // Hang-up is tested before POLLOUT, so a wake that reports both does not write bytes to a
    // reader that has gone.
    if (events & hangUp) return line.readersComeAndGo() ? Sent::ReaderLeft : Sent::Failed;
    if (!(events & POLLOUT)) continue;
    const ssize_t written = ::write(line.fd(), bytes.data() + at, bytes.size() - at);
    if (written < 0) {
      // Nothing was taken, so `at` has not moved and the next round offers the same bytes again.
      if (errno == EAGAIN || errno == EINTR) continue;
      if (errno == EIO && line.readersComeAndGo()) return Sent::ReaderLeft;
      error = std::string("write failed: ") + std::strerror(errno);
      return Sent::Failed;
    }
    at += static_cast<std::size_t>(written);
  }
  return Sent::Whole;
}

}  // namespace

std::string checkReplayFile(const std::string& path, std::uint32_t& baudRate) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return path + ": " + std::strerror(errno);
  RawReader reader(fd.get());
  RawHeader header;
  if (!reader.readHeader(header)) return path + ": " + reader.problem();
  baudRate = header.baudRate;
  RawRecord record;
  RawReader::Next next;
  // The body is empty because reading the records is the check itself; CutRecord ends the loop
  // too, but only Bad is reported.
  while ((next = reader.next(record)) == RawReader::Next::Record) {
  }
  return next == RawReader::Next::Bad ? path + ": " + reader.problem() : "";
}

ReplayOutcome replayFile(DeviceLine& line, const std::string& path, bool paced, StopSignals& signals,
                         std::ostream& log) {
  ReplayOutcome outcome;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  RawReader reader(fd.get());
  RawHeader header;
  if (!fd.valid() || !reader.readHeader(header)) {
    outcome.error = path + ": cannot be read again";
    return outcome;
  }
  if (!awaitReader(line, signals, log)) return outcome;
  const Clock::time_point start = Clock::now();
  std::uint64_t fileMicros = 0;
  RawRecord record;
  RawReader::Next next;
  while ((next = reader.next(record)) == RawReader::Next::Record) {
    fileMicros = record.microsSinceStart;
    if (paced) {
      // Counted from the start, not from the previous record, so delays do not add up: if a record
      // due at 2.00 s goes out at 2.05 s, one due at 2.10 s still goes at 2.10 s.
      const Clock::time_point due = steadyMomentAfter(start, fileMicros);
      while (Clock::now() < due) {
        // Asks for no events, since hang-ups are reported unasked; a reader leaving during a long
        // gap is then noticed before the next write.
        const short events = signals.wait(line.fd(), 0, due - Clock::now());
        if (signals.stopRequested()) return outcome;
        if (events & hangUp) {
          outcome.error = "the reader closed " + std::string(line.name()) + " before the file's end";
          return outcome;
        }
      }
    }
    if (record.connectionEnd()) continue;
    switch (sendAll(line, record.bytes, signals, outcome.error)) {
      case Sent::Whole:
        outcome.bytesSent += record.bytes.size();
        break;
      case Sent::Stopped:
        return outcome;
      case Sent::ReaderLeft:
        outcome.error = "the reader closed " + std::string(line.name()) + " before the file's end";
        return outcome;
      case Sent::Failed:
        // sendAll fills in the error only for a failed write; a hang-up seen while waiting leaves
        // it empty.
        if (outcome.error.empty()) outcome.error = "the line hung up";
        return outcome;
    }
  }
  if (next == RawReader::Next::CutRecord)
    log << "morqa-sim: " << path << ": the record at byte " << reader.cutOffset() << " is cut short and was left out"
        << std::endl;
  line.drain(signals);
  return outcome;
}
