// Feeds arbitrary files to the raw line file's reader, from memory and from a descriptor (whose
// reads come in pieces of the reader's own size), which must agree record for record. Whatever the
// bytes, it must end in End, CutRecord or Bad, never read past the input, name a byte inside the
// input for a bad one, and give records that the writer's own encoding turns back into exactly the
// bytes they were read from. Each record's moment is the sum of the times up to it, never past
// 2^62 us, and turned into a clock's time (from a start the input chooses) it never goes back
// and is exact wherever the clock can hold it: the sums the player and the replay wait by.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/raw_format.h"

namespace {

struct Reading {
  bool headerRead = false;
  RawHeader header;
  std::vector<RawRecord> records;
  RawReader::Next last = RawReader::Next::Bad;
  std::string problem;
  std::uint64_t cutOffset = 0;
};

Reading readAll(RawReader& reader) {
  Reading reading;
  reading.headerRead = reader.readHeader(reading.header);
  if (reading.headerRead) {
    RawRecord record;
    while ((reading.last = reader.next(record)) == RawReader::Next::Record) reading.records.push_back(record);
  }
  reading.problem = reader.problem();
  reading.cutOffset = reader.cutOffset();
  return reading;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "raw reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RawReader fromMemory({data, size});
  const Reading memory = readAll(fromMemory);

  const int fd = memfd_create("raw", 0);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) fail("memfd");
  RawReader fromFile(fd);
  const Reading file = readAll(fromFile);
  close(fd);

  if (memory.headerRead != file.headerRead || memory.last != file.last || memory.problem != file.problem ||
      memory.records.size() != file.records.size() || memory.cutOffset != file.cutOffset)
    fail("memory and descriptor disagree");
  if (!memory.headerRead || memory.last == RawReader::Next::Bad) {
    const std::size_t at = memory.problem.find(" at byte ");
    if (memory.problem.empty() || (at == std::string::npos && memory.problem.find("empty") == std::string::npos))
      fail("a bad file without a place");
    if (at != std::string::npos && std::strtoull(memory.problem.c_str() + at + 9, nullptr, 10) > size)
      fail("a place past the input");
    return 0;
  }

  // Each whole record is the input's own bytes: two varints of its values at its offset, then its
  // bytes, and the next record begins right after them.
  std::vector<std::uint8_t> header;
  encodeRawHeader(memory.header, header);
  if (std::memcmp(header.data(), data, rawHeaderSize) != 0) fail("the header read is not the input's");
  std::uint64_t offset = rawHeaderSize;
  using Clock = std::chrono::steady_clock;
  // The header's start time read as the clock's nanoseconds: any start, near the clock's ends too.
  const Clock::time_point start{Clock::duration(memory.header.startMicros)};
  Clock::time_point lastMoment = start;
  std::uint64_t sinceStart = 0;
  for (std::size_t i = 0; i < memory.records.size(); ++i) {
    const RawRecord& record = memory.records[i];
    if (__builtin_add_overflow(sinceStart, record.microsSincePrevious, &sinceStart) || sinceStart > rawLatestMicros)
      fail("a record past the last moment");
    if (record.microsSinceStart != sinceStart || file.records[i].microsSinceStart != sinceStart)
      fail("a record's moment is not the sum of the times");
    const Clock::time_point moment = steadyMomentAfter(start, sinceStart);
    if (moment < lastMoment) fail("a moment before the one before");
    lastMoment = moment;
    std::int64_t nanos = 0, exact = 0;
    if (!__builtin_mul_overflow(static_cast<std::int64_t>(sinceStart), 1000, &nanos) &&
        !__builtin_add_overflow(start.time_since_epoch().count(), nanos, &exact) &&
        moment != Clock::time_point::max() && moment.time_since_epoch().count() != exact)
      fail("a moment the clock holds, given otherwise");
    if (record.offset != offset || record.bytes != file.records[i].bytes ||
        record.microsSincePrevious != file.records[i].microsSincePrevious)
      fail("records differ or are out of place");
    if (record.bytes.size() > rawMostRecordBytes) fail("a record above the limit");
    std::size_t at = static_cast<std::size_t>(offset);
    std::uint64_t values[2] = {0, 0};
    for (std::uint64_t& value : values)
      for (int shift = 0;; shift += 7) {
        if (at >= size || shift > 63) fail("a varint the reader should not have taken");
        value |= std::uint64_t{data[at] & 0x7Fu} << shift;
        if ((data[at++] & 0x80) == 0) break;
      }
    if (values[0] != record.microsSincePrevious || values[1] != record.bytes.size()) fail("varint values");
    if (at + record.bytes.size() > size ||
        (!record.bytes.empty() && std::memcmp(data + at, record.bytes.data(), record.bytes.size()) != 0))
      fail("a record's bytes are not the input's");
    offset = at + record.bytes.size();
  }
  if (memory.last == RawReader::Next::End && offset != size) fail("End before the input's end");
  if (memory.last == RawReader::Next::CutRecord && (memory.cutOffset != offset || offset >= size))
    fail("a cut record elsewhere than after the last whole one");
  return 0;
}
