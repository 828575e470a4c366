// The raw line file (docs/raw-format.md): every byte the line delivered, with when it came. A
// 24-byte header ("MORQARAW", version 1 and flags 0 as 16-bit little-endian, the line's baud
// rate as 32-bit, the start as signed 64-bit microseconds since 1970 UTC), then records: the
// microseconds since the previous record (since the start for the first) and a byte count n, each
// an unsigned LEB128 varint, then the n bytes; n = 0 marks the end of a connection. Writing is
// done with the encode functions; RawReader reads a file or a buffer record by record and names
// what is wrong with one and at which byte. A record's moment, the sum of the times up to it, is
// held to 2^62 us from the start: the reader refuses a file that goes past it, so that no sum of
// a file's times can overflow, and steadyMomentAfter turns a moment into a clock's time without
// overflowing the clock's own nanoseconds (about 2^53 us). Nothing here prints or touches the
// screen stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t rawHeaderSize = 24;
inline constexpr std::uint16_t rawVersion = 1;
inline constexpr std::uint32_t rawMostRecordBytes = 65536;
inline constexpr std::size_t rawMostVarintBytes = 10;
// 146,000 years: past any clock, far below where a sum of 64-bit times overflows.
inline constexpr std::uint64_t rawLatestMicros = std::uint64_t{1} << 62;

struct RawHeader {
  std::uint32_t baudRate = 0;
  std::int64_t startMicros = 0;  // wall clock, since 1970-01-01 UTC
};

// Appends to `out`.
void encodeRawHeader(const RawHeader& header, std::vector<std::uint8_t>& out);
void encodeVarint(std::uint64_t value, std::vector<std::uint8_t>& out);
// A record of 1 to rawMostRecordBytes bytes, or a connection's end for none.
void encodeRawRecord(std::uint64_t microsSincePrevious, std::span<const std::uint8_t> bytes,
                     std::vector<std::uint8_t>& out);

struct RawRecord {
  std::uint64_t microsSincePrevious = 0;
  std::uint64_t microsSinceStart = 0;  // the record's moment, at most rawLatestMicros
  std::uint64_t offset = 0;            // of the record's first byte in the file
  std::vector<std::uint8_t> bytes;
  bool connectionEnd() const { return bytes.empty(); }
};

// Reads from a descriptor it does not own, or from memory.
class RawReader {
 public:
  explicit RawReader(int fd);
  explicit RawReader(std::span<const std::uint8_t> memory);

  // False with `problem()` set ("not a raw line file: ... at byte N").
  bool readHeader(RawHeader& header);

  enum class Next {
    Record,     // `record` holds it
    End,        // the file ends after a whole record
    CutRecord,  // the file ends inside a record, at cutOffset(): what a kill leaves, not an error
    Bad,        // problem() says what and where
  };
  Next next(RawRecord& record);

  const std::string& problem() const { return failure; }
  std::uint64_t cutOffset() const { return cutAt; }

 private:
  // Up to `size` bytes; fewer only at the end of the input (or on a read error, with failure set).
  std::size_t take(std::uint8_t* into, std::size_t size);
  enum class Varint { Whole, Cut, Bad };
  Varint takeVarint(std::uint64_t& value);

  int fd = -1;
  std::span<const std::uint8_t> memory;
  std::vector<std::uint8_t> buffer;
  std::size_t bufferAt = 0;
  std::uint64_t offset = 0;  // bytes taken so far
  std::string failure;
  std::uint64_t cutAt = 0;
  std::uint64_t sinceStart = 0;  // the last whole record's moment
};

// `micros` after `start`, or the clock's last moment when that is past what the clock can hold.
std::chrono::steady_clock::time_point steadyMomentAfter(std::chrono::steady_clock::time_point start,
                                                        std::uint64_t micros);

// Counts the frames a run of line bytes ends, as the viewer's decoder counts them (four header
// bytes, then everything up to an end byte), starting afresh with each connection.
class FrameEndCounter {
 public:
  void take(std::span<const std::uint8_t> bytes);
  // Takes bytes up to and including the next frame's end byte; how many, all of them when no
  // frame ends among them.
  std::size_t takeUntilFrameEnd(std::span<const std::uint8_t> bytes);
  void connectionEnded() { headerBytes = 0, inPixels = false; }
  std::uint64_t frames() const { return ended; }

 private:
  int headerBytes = 0;
  bool inPixels = false;
  std::uint64_t ended = 0;
};
