// The raw line file as the tests read it, written here from its description (docs/raw-format.md)
// and not from the program's reader, and the frames a stream of line bytes holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RawFileRecord {
  std::uint64_t micros = 0;         // since the previous record
  std::vector<std::uint8_t> bytes;  // empty: a connection's end
};

struct RawFileContents {
  std::uint32_t baudRate = 0;
  std::int64_t startMicros = 0;
  std::vector<RawFileRecord> records;  // the whole ones
  bool endsInACutRecord = false;
};

// Nothing when the header is not a version 1 header or a record is malformed.
std::optional<RawFileContents> readRawFile(const std::string& path);

// One frame as it stood on the line: the header's size and the codes before its end byte.
struct LineFrame {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> codes;
};

// The frames whose end byte is in the records, connection by connection, as the decoder splits
// them (four header bytes, then codes to the end byte; a connection's end forgets a half frame).
std::vector<std::vector<LineFrame>> framesOfEachConnection(const RawFileContents& file);

// The bytes of many frames, back to back.
std::vector<std::uint8_t> bytesOf(const std::vector<RawFileRecord>& records);

// A raw file written as docs/raw-format.md describes it, a record a frame (in more records at no
// delay when a frame is longer than one may be): the first `firstDelay` microseconds after the
// start, each other `delay` after the one before.
void writeRawFile(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames,
                  std::uint64_t firstDelay, std::uint64_t delay);
// The same with each frame's own delay after the one before (the first's after the start).
void writeRawFile(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames,
                  const std::vector<std::uint64_t>& delays);
