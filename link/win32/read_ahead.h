// Bytes fetched ahead of the link's worker. A full input queue means the sender is waiting for
// room, so more bytes are on their way: one system read into a block of readAheadCapacity bytes
// then takes them all as they come (ended by the read interval once the line falls quiet), where
// one read per queueful would cost a round of system calls each (under Wine about seven requests
// to its server for every 4 KiB a pseudo-terminal gives). The worker's reads are served from the
// block until it is empty, without a call to the system.
//
//   ReadAhead ahead;
//   ahead.startInto(buffer, capacity);   // the system read fills ahead.block()
//   ... count = ahead.finish(moved);     // copies up to capacity into buffer
//   count = ahead.take(buffer, capacity) // later reads, while ahead.waiting() > 0
#pragma once

#include <cstdint>
#include <memory>

namespace linkos {

class ReadAhead {
 public:
  static constexpr std::uint32_t readAheadCapacity = 64 * 1024;

  ReadAhead() : bytes(new std::uint8_t[readAheadCapacity]) {}

  std::uint8_t* block() { return bytes.get(); }
  std::uint32_t waiting() const { return end - next; }
  bool filling() const { return target != nullptr; }

  // The system read into the block has started; its bytes go first to `buffer`.
  void startInto(std::uint8_t* buffer, std::uint32_t capacity);
  // The system read has ended with `moved` bytes in the block: up to the capacity given to
  // startInto are copied to its buffer, and their count returned.
  std::uint32_t finish(std::uint32_t moved);
  // The system read was cancelled: what it fetched is dropped with it.
  void abandon();
  std::uint32_t take(std::uint8_t* buffer, std::uint32_t capacity);

 private:
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t next = 0;
  std::uint32_t end = 0;
  std::uint8_t* target = nullptr;
  std::uint32_t targetCapacity = 0;
};

}  // namespace linkos
