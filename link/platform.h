// The operating-system services the serial link is written against: events, a wait for any of
// them, an exclusive overlapped port, reads of whatever has arrived and one-byte writes with their
// completion, the input-queue count and a thread. One implementation per system
// (linux/platform.cpp, win32/platform.cpp); tests substitute a scripted one. Nothing here includes
// a system header.
#pragma once

#include <cstdint>
#include <string>

#include "link/line_settings.h"
#include "link/port_types.h"

namespace linkos {

// An event or a port. invalidHandle when not open.
using Handle = std::intptr_t;
inline constexpr Handle invalidHandle = -1;

enum class IoResult {
  Completed,  // done at once; count holds the bytes moved
  Pending,    // in progress; the record's event is signalled when it completes
  Failed,     // anything else: the port is gone or broken
};

// Record of one outstanding transfer. The link zeroes it and attaches its event; `system` is the
// implementation's own state of the transfer (an OVERLAPPED on Windows).
struct Overlapped {
  Handle event = invalidHandle;
  alignas(8) unsigned char system[32] = {};
};

// A started thread, as the system knows it.
struct Thread {
  std::uintptr_t native = 0;
  bool joinable = false;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Unnamed, not signalled; invalidHandle on failure.
  virtual Handle createEvent(bool manualReset) = 0;
  virtual bool setEvent(Handle event) = 0;
  virtual bool resetEvent(Handle event) = 0;
  // Waits without time-out for any of `count` events and returns the lowest signalled slot,
  // consuming it when it is auto-reset. Any value outside 0..count-1 is a failure.
  virtual int waitForAny(const Handle* events, int count) = 0;
  // Closes an event or a port.
  virtual void closeHandle(Handle handle) = 0;

  // Opens the named device for overlapped, exclusive reading and writing. Always sets
  // `failure.device` to the device the name resolved to (empty when none), so that a later failing
  // step can name it; on failure returns invalidHandle and also fills errno and reason.
  virtual Handle openPort(const std::string& name, LinkFailure& failure) = 0;
  // No line events (a ring, a break, a change of CTS...) are watched; only data is waited for.
  virtual bool watchNoLineEvents(Handle port) = 0;
  // A read waits without time-out for its first byte, then completes at once with every byte that
  // has arrived, up to the size of its buffer; writes never time out.
  virtual bool setReadsToWaitForData(Handle port) = 0;
  virtual bool configureLine(Handle port, const LineSettings& settings) = 0;
  // Bytes waiting to be read; false when the port cannot tell.
  virtual bool inputQueued(Handle port, std::uint32_t& count) = 0;

  // Reads up to `capacity` bytes: what one read of the system gives, at once or on completion.
  virtual IoResult readBytes(Handle port, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& count,
                             Overlapped& record) = 0;
  virtual IoResult writeByte(Handle port, const std::uint8_t* byte, std::uint32_t& count, Overlapped& record) = 0;
  // Collects a transfer without waiting: Completed with its count, Pending, or Failed.
  virtual IoResult transferResult(Handle port, Overlapped& record, std::uint32_t& count) = 0;
  // Cancels the record's outstanding transfer and waits until the system no longer writes into
  // its buffer or record.
  virtual void cancelTransfer(Handle port, Overlapped& record) = 0;

  virtual bool startThread(Thread& thread, void (*entry)(void*), void* argument, std::uint32_t& threadId) = 0;
  virtual void joinThread(Thread& thread) = 0;

  // Fills `failure.systemError` and `failure.reason` from the calling thread's last system error,
  // right after a call of this interface failed (a step of the settings, a transfer, a wait, a
  // thread start). Leaves `failure.device` as it is.
  virtual void describeLastError(LinkFailure& failure) = 0;
};

// The implementation for the system this was built for.
Platform& systemPlatform();

}  // namespace linkos
