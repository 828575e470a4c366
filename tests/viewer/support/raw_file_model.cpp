/*
 * Reads a raw line file into timed records, splits their bytes into frames, and writes such files
 * from frames. The reader checks a 24-byte header, then takes records made of two varints, the
 * delay and the byte count, followed by the bytes; the writer emits the same layout. Splitting
 * treats the records of a connection as one stream, so a frame may cross records, and an empty
 * record starts the next connection.
 */
#include "raw_file_model.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Least significant byte first, for at most 8 bytes: 00 10 0E 00 gives 0xE1000, 921600. Bounds are
// the caller's to check.
std::uint64_t little(const std::string& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// False at the end of the bytes; `bad` for a varint over 10 bytes.
bool varint(const std::string& bytes, std::size_t& at, std::uint64_t& value, bool& bad) {
  value = 0;
  // Seven bits a byte, lowest group first, the top bit saying that another follows: AC 02 gives 44
  // + (2 << 7) = 300.
  for (int shift = 0; shift < 70; shift += 7) {
    if (at >= bytes.size()) return false;
    const auto byte = static_cast<std::uint8_t>(bytes[at++]);
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  bad = true;
  return false;
}

}  // namespace

std::optional<RawFileContents> readRawFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The size test comes first because `little` reads without a bounds check.
  if (bytes.size() < 24 || bytes.compare(0, 8, "MORQARAW") != 0 || little(bytes, 8, 2) != 1 ||
      little(bytes, 10, 2) != 0)
    return std::nullopt;
  RawFileContents file;
  file.baudRate = static_cast<std::uint32_t>(little(bytes, 12, 4));
  file.startMicros = static_cast<std::int64_t>(little(bytes, 16, 8));
  for (std::size_t at = 24; at < bytes.size();) {
    RawFileRecord record;
    std::uint64_t count = 0;
    bool bad = false;
    // The order matters: each value is used only once it was read whole. Comparing with the bytes
    // left, rather than adding `count` to `at`, cannot overflow on a huge count.
    if (!varint(bytes, at, record.micros, bad) || !varint(bytes, at, count, bad) || bytes.size() - at < count) {
      // A malformed varint voids the whole file; bytes that merely ran out keep the records read
      // so far.
      if (bad) return std::nullopt;
      file.endsInACutRecord = true;
      break;
    }
    if (count > 65536) return std::nullopt;
    record.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
    file.records.push_back(std::move(record));
  }
  return file;
}

std::vector<std::vector<LineFrame>> framesOfEachConnection(const RawFileContents& file) {
  // One connection is open from the start, so a file without records gives one empty list, and one
  // ending in an empty record gives an empty last list.
  std::vector<std::vector<LineFrame>> connections(1);
  std::vector<std::uint8_t> header;
  LineFrame frame;
  bool inCodes = false;
  for (const RawFileRecord& record : file.records) {
    if (record.bytes.empty()) {
      connections.emplace_back();
      header.clear();
      frame = {};
      inCodes = false;
      continue;
    }
    for (const std::uint8_t byte : record.bytes) {
      if (!inCodes) {
        header.push_back(byte);
        // High byte first: 01 40 00 F0 is 320 x 240. An 0xFF among these four is size, not an end
        // byte.
        if (header.size() == 4) {
          frame = {header[0] * 256u + header[1], header[2] * 256u + header[3], {}};
          header.clear();
          inCodes = true;
        }
      } else if (byte == 0xFF) {
        // The number of codes is not compared with width x height, so a short or long frame is
        // kept as it came.
        connections.back().push_back(std::move(frame));
        frame = {};
        inCodes = false;
      } else {
        frame.codes.push_back(byte);
      }
    }
  }
  return connections;
}

std::vector<std::uint8_t> bytesOf(const std::vector<RawFileRecord>& records) {
  std::vector<std::uint8_t> all;
  for (const RawFileRecord& record : records) all.insert(all.end(), record.bytes.begin(), record.bytes.end());
  return all;
}

constexpr std::size_t mostRecordBytes = 65536;

// `delays` is read by frame index and needs an entry for each frame.
void writeRawFile(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames,
                  const std::vector<std::uint64_t>& delays) {
  std::vector<std::uint8_t> bytes = {'M', 'O', 'R', 'Q', 'A', 'R', 'A', 'W', 1, 0, 0, 0, 0x00, 0x10, 0x0E, 0x00};
  bytes.insert(bytes.end(), 8, 0x00);
  auto varint = [&](std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
    bytes.push_back(static_cast<std::uint8_t>(value));
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A record holds at most 65,536 bytes: a larger frame goes on in records at no delay.
    const auto& frame = frames[i];
    // A frame of 70,000 bytes becomes records of 65,536 and 4,464. An empty frame writes no
    // record, since an empty one would end the connection.
    for (std::size_t at = 0; at < frame.size(); at += mostRecordBytes) {
      const std::size_t size = std::min(mostRecordBytes, frame.size() - at);
      varint(at != 0 ? 0 : delays[i]);
      varint(size);
      bytes.insert(bytes.end(), frame.begin() + static_cast<std::ptrdiff_t>(at),
                   frame.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeRawFile(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames,
                  std::uint64_t firstDelay, std::uint64_t delay) {
  std::vector<std::uint64_t> delays(frames.size(), delay);
  // front() on an empty vector is undefined, hence the test.
  if (!delays.empty()) delays.front() = firstDelay;
  writeRawFile(path, frames, delays);
}
