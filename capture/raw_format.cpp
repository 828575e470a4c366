/*
 * Writes and reads a recording of timed byte runs: a 24-byte header, then records that each hold a
 * time delta, a length and the bytes. RawReader draws everything through take(), which serves a
 * descriptor or a memory span and keeps the offset that error messages quote. readHeader() has to
 * come before the first next(), since both advance the same position. FrameEndCounter separately
 * finds frame ends in a byte stream, however it is split into chunks.
 */
#include "capture/raw_format.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr char magic[8] = {'M', 'O', 'R', 'Q', 'A', 'R', 'A', 'W'};
constexpr std::size_t readAhead = 1 << 16;
constexpr std::uint8_t endByte = 0xFF;

// Lowest byte first, whatever the machine's own order: 0x1234 in two bytes is 0x34, 0x12.
void putLittle(std::uint64_t value, int bytes, std::vector<std::uint8_t>& out) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t little(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

std::string atByte(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

void encodeRawHeader(const RawHeader& header, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), std::begin(magic), std::end(magic));
  putLittle(rawVersion, 2, out);
  // The flags field, which readHeader() refuses unless it is zero.
  putLittle(0, 2, out);
  putLittle(header.baudRate, 4, out);
  putLittle(static_cast<std::uint64_t>(header.startMicros), 8, out);
}

// Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes 0xAC,
// 0x02. Zero still takes one byte.
void encodeVarint(std::uint64_t value, std::vector<std::uint8_t>& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

void encodeRawRecord(std::uint64_t microsSincePrevious, std::span<const std::uint8_t> bytes,
                     std::vector<std::uint8_t>& out) {
  encodeVarint(microsSincePrevious, out);
  encodeVarint(bytes.size(), out);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

RawReader::RawReader(int fd) : fd(fd) {}
RawReader::RawReader(std::span<const std::uint8_t> memory) : memory(memory) {}

// Returns fewer than `size` bytes only at the end of the input or on a read error. Only the error
// sets `failure`, so callers check it to tell the two apart. A negative fd selects the memory
// span.
std::size_t RawReader::take(std::uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    if (fd < 0) {
      const std::size_t here = std::min(size - got, memory.size());
      if (here == 0) break;
      std::memcpy(into + got, memory.data(), here);
      memory = memory.subspan(here);
      got += here;
      break;
    }
    if (bufferAt == buffer.size()) {
      buffer.resize(readAhead);
      ssize_t read;
      do {
        read = ::read(fd, buffer.data(), buffer.size());
      } while (read < 0 && errno == EINTR);
      if (read <= 0) {
        if (read < 0) failure = std::string("cannot read it: ") + std::strerror(errno) + atByte(offset + got);
        buffer.clear();
        bufferAt = 0;
        break;
      }
      // Cut to what arrived, so that bufferAt == buffer.size() means used up even after a short
      // read.
      buffer.resize(static_cast<std::size_t>(read));
      bufferAt = 0;
    }
    const std::size_t here = std::min(size - got, buffer.size() - bufferAt);
    std::memcpy(into + got, buffer.data() + bufferAt, here);
    bufferAt += here;
    got += here;
  }
  offset += got;
  return got;
}

bool RawReader::readHeader(RawHeader& header) {
  std::uint8_t bytes[rawHeaderSize];
  const std::size_t got = take(bytes, sizeof bytes);
  // A read error comes first: otherwise it would be reported as an empty or short file.
  if (!failure.empty()) return false;
  if (got == 0) {
    failure = "not a raw line file: it is empty";
    return false;
  }
  if (got < sizeof magic || std::memcmp(bytes, magic, sizeof magic) != 0) {
    // The first byte that differs from the magic, or the end of a file too short to hold it.
    std::size_t wrong = 0;
    while (wrong < got && wrong < sizeof magic && bytes[wrong] == static_cast<std::uint8_t>(magic[wrong])) ++wrong;
    failure = "not a raw line file: it does not begin with MORQARAW" + atByte(wrong);
    return false;
  }
  if (got < rawHeaderSize) {
    failure = "not a raw line file: the header is cut short, " + std::to_string(got) + " of 24 bytes" + atByte(got);
    return false;
  }
  const auto version = little(bytes + 8, 2), flags = little(bytes + 10, 2);
  if (version != rawVersion) {
    failure = "version " + std::to_string(version) + atByte(8) + ": only version 1 is known";
    return false;
  }
  if (flags != 0) {
    failure = "flags " + std::to_string(flags) + atByte(10) + ": version 1 has none";
    return false;
  }
  header.baudRate = static_cast<std::uint32_t>(little(bytes + 12, 4));
  header.startMicros = static_cast<std::int64_t>(little(bytes + 16, 8));
  return true;
}

// Running out of input gives Cut, even before the first byte; a read error or an oversized number
// gives Bad. Errors about the number quote the offset where it began, not where it went wrong.
RawReader::Varint RawReader::takeVarint(std::uint64_t& value) {
  const std::uint64_t start = offset;
  value = 0;
  for (std::size_t i = 0;; ++i) {
    std::uint8_t byte = 0;
    if (take(&byte, 1) == 0) return failure.empty() ? Varint::Cut : Varint::Bad;
    if (i == rawMostVarintBytes - 1) {
      // The tenth byte is the last and carries bit 63 alone.
      if ((byte & 0x80) != 0) {
        failure = "a number longer than 10 bytes" + atByte(start);
        return Varint::Bad;
      }
      if (byte > 1) {
        failure = "a number above 64 bits" + atByte(start);
        return Varint::Bad;
      }
    }
    value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) return Varint::Whole;
  }
}

// Probes one byte first, because input that stops exactly between records is a normal End, while
// input that stops inside one is a CutRecord. After CutRecord or Bad the position is left inside
// the record, so reading can't simply go on.
RawReader::Next RawReader::next(RawRecord& record) {
  record.offset = offset;
  record.bytes.clear();
  std::uint8_t probe = 0;
  if (take(&probe, 1) == 0) return failure.empty() ? Next::End : Next::Bad;
  // The record's first byte is back in front of the varint.
  if (fd < 0) {
    // The byte just taken still lies directly before the span, so stepping back one is within the
    // caller's memory.
    memory = std::span(memory.data() - 1, memory.size() + 1);
  } else {
    // At least 1 here, even if the probe refilled the buffer: take() advanced it past the byte it
    // copied.
    --bufferAt;
  }
  --offset;
  auto cut = [&] {
    // The record's start, so everything before cutAt is whole records.
    cutAt = record.offset;
    return Next::CutRecord;
  };
  std::uint64_t count = 0;
  for (std::uint64_t* field : {&record.microsSincePrevious, &count}) {
    const Varint read = takeVarint(*field);
    if (read == Varint::Cut) return cut();
    if (read == Varint::Bad) return Next::Bad;
  }
  // Checked before the resize below, so a damaged length can't demand a huge allocation.
  if (count > rawMostRecordBytes) {
    failure = "a record of " + std::to_string(count) + " bytes" + atByte(record.offset) + ": at most 65536";
    return Next::Bad;
  }
  // Compared before it is added, so that the sum never wraps.
  if (record.microsSincePrevious > rawLatestMicros - sinceStart) {
    failure = "a time of " + std::to_string(record.microsSincePrevious) + " us" + atByte(record.offset) +
              ": it puts the record past 2^62 us from the start, which no clock reaches";
    return Next::Bad;
  }
  record.bytes.resize(count);
  if (take(record.bytes.data(), count) < count) return failure.empty() ? cut() : Next::Bad;
  // Moves on only once the whole record is in; a cut record leaves the running time as it was.
  sinceStart += record.microsSincePrevious;
  record.microsSinceStart = sinceStart;
  return Next::Record;
}

std::chrono::steady_clock::time_point steadyMomentAfter(std::chrono::steady_clock::time_point start,
                                                        std::uint64_t micros) {
  using Clock = std::chrono::steady_clock;
  // The room left above `start` in the clock's own unit (all of it below zero, which the steady
  // clock never is), in whole microseconds.
  const std::int64_t at = start.time_since_epoch().count(), most = Clock::duration::max().count();
  const auto room = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::duration(at >= 0 ? most - at : most)).count());
  // Saturates at the clock's last moment, as the addition below would overflow.
  if (micros >= room) return Clock::time_point::max();
  return start + std::chrono::microseconds(static_cast<std::int64_t>(micros));
}

// Consumes bytes up to and including the next frame end and returns how many. The first four bytes
// of a frame are skipped unexamined, so an 0xFF among them ends nothing. With 1 2 3 4 9 0xFF 7 it
// returns 6, and 7 starts the next header.
std::size_t FrameEndCounter::takeUntilFrameEnd(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!inPixels) {
      const std::size_t header = std::min<std::size_t>(4 - headerBytes, bytes.size() - at);
      // Kept between calls, so a header split over two chunks is still counted to four.
      headerBytes += static_cast<int>(header);
      at += header;
      if (headerBytes == 4) headerBytes = 0, inPixels = true;
      continue;
    }
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + at, endByte, bytes.size() - at));
    // Also the result when the end byte is the last one; only `ended` tells these apart.
    if (found == nullptr) return bytes.size();
    inPixels = false;
    ++ended;
    return static_cast<std::size_t>(found - bytes.data()) + 1;
  }
  return at;
}

// Each pass over a non-empty span consumes at least one byte, so the loop ends.
void FrameEndCounter::take(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) bytes = bytes.subspan(takeUntilFrameEnd(bytes));
}
