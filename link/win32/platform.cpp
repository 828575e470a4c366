// The link's services on Windows: Win32 events, communications and the C runtime's thread start,
// called as the link's algorithm expects them.
#include "link/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <process.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "link/port_types.h"
#include "link/win32/read_ahead.h"

// The line settings are handed over with their length from sizeof; on this ABI that is the 28
// bytes every Windows expects.
static_assert(sizeof(DCB) == 28, "DCB must be 28 bytes");
static_assert(sizeof(OVERLAPPED) <= sizeof(linkos::Overlapped::system), "an OVERLAPPED must fit the record");
static_assert(alignof(OVERLAPPED) <= alignof(linkos::Overlapped), "the record must align an OVERLAPPED");

namespace linkos {
namespace {

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// A pseudo-terminal's line discipline holds 4095 bytes at most: a queue this full means the sender
// is waiting for room, and the next read fetches ahead.
constexpr DWORD fullQueue = 4095;
// The quiet time on the line that ends a read fetching ahead, in milliseconds: the shortest there is.
constexpr DWORD quietEndsReadMs = 1;

// OVERLAPPED is an implicit-lifetime type, so the record's bytes hold one from the start.
OVERLAPPED* systemRecord(Overlapped& record) { return std::launder(reinterpret_cast<OVERLAPPED*>(record.system)); }

// Each transfer starts from a clean record: Windows keeps the status of the last one in it.
OVERLAPPED* freshRecord(Overlapped& record) {
  OVERLAPPED* overlapped = systemRecord(record);
  *overlapped = OVERLAPPED{};
  overlapped->hEvent = native(record.event);
  return overlapped;
}

IoResult started(BOOL done, DWORD moved, std::uint32_t& count) {
  if (done) {
    count = moved;
    return IoResult::Completed;
  }
  return GetLastError() == ERROR_IO_PENDING ? IoResult::Pending : IoResult::Failed;
}

const char* openFailureReason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such port on this computer";
    // Windows refuses a second open of a serial port with ERROR_ACCESS_DENIED.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "busy, already open in another program";
    default:
      return "the port could not be opened";
  }
}

// The system's own sentence for an error, without the line break Windows ends it with.
std::string systemMessage(DWORD error) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
  if (length == 0) return "system error " + std::to_string(error);
  return std::string(text, length);
}

struct ThreadStart {
  void (*entry)(void*);
  void* argument;
};

unsigned __stdcall threadMain(void* start) {
  ThreadStart copy = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  copy.entry(copy.argument);
  return 0;
}

// A read ahead and the record of the system read filling it, if one is under way.
struct PortReadAhead {
  ReadAhead ahead;
  const Overlapped* filling = nullptr;
};

// Keeps the calling thread's last error across the platform's own bookkeeping, for describeLastError.
class LastErrorKept {
 public:
  LastErrorKept() : error(GetLastError()) {}
  ~LastErrorKept() { SetLastError(error); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD error;
};

class Win32Platform final : public Platform {
 public:
  Handle createEvent(bool manualReset) override {
    HANDLE event = CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
    return event ? reinterpret_cast<Handle>(event) : invalidHandle;
  }

  // Each of these is a request to the Wine server there; the link resets its transfer events after
  // every read, most of them served from a read ahead that never touched the event. An event is
  // known to be clear from its reset until it is set or handed to a transfer.
  bool setEvent(Handle event) override {
    std::lock_guard lock(stateLock);
    forgetClear(event);
    return SetEvent(native(event)) != 0;
  }
  bool resetEvent(Handle event) override {
    std::lock_guard lock(stateLock);
    if (std::find(clearEvents.begin(), clearEvents.end(), event) != clearEvents.end()) return true;
    if (!ResetEvent(native(event))) return false;
    clearEvents.push_back(event);
    return true;
  }

  int waitForAny(const Handle* events, int count) override {
    if (count < 1 || count > MAXIMUM_WAIT_OBJECTS) return -1;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (int slot = 0; slot < count; ++slot) {
      // INVALID_HANDLE_VALUE is also the pseudo-handle of this process, which is never signalled
      // while the process runs: waiting on a closed slot would hang instead of failing.
      if (events[slot] == invalidHandle) return -1;
      handles[slot] = native(events[slot]);
    }
    DWORD result = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, INFINITE);
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + static_cast<DWORD>(count)) {
      return static_cast<int>(result - WAIT_OBJECT_0);
    }
    return -1;
  }

  void closeHandle(Handle handle) override {
    {
      std::lock_guard lock(stateLock);
      forgetClear(handle);
      readAheads.erase(handle);
    }
    CloseHandle(native(handle));
  }

  Handle openPort(const std::string& name, LinkFailure& failure) override {
    // Windows names its ports itself: the name is the device.
    failure.device = name;
    HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      failure.systemError = static_cast<int>(error);
      failure.reason = openFailureReason(error);
      return invalidHandle;
    }
    return reinterpret_cast<Handle>(port);
  }

  bool watchNoLineEvents(Handle port) override { return SetCommMask(native(port), 0) != 0; }

  // No total time-outs: a read completes when the bytes it asked for have arrived, or once the line
  // has been quiet for quietEndsReadMs after its first byte; writes never time out. readBytes asks
  // for no more than the driver already holds, so a read of a run completes at once and only a
  // read of an empty queue waits (for one byte), except a read ahead of a full queue, which the
  // quiet time ends.
  bool setReadsToWaitForData(Handle port) override {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = quietEndsReadMs;
    return SetCommTimeouts(native(port), &timeouts) != 0;
  }

  bool configureLine(Handle port, const LineSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = s.baudRate;
    dcb.fBinary = s.binary;
    dcb.fParity = s.parityChecked;
    dcb.fOutxCtsFlow = s.ctsOutputFlow;
    dcb.fOutxDsrFlow = s.dsrOutputFlow;
    dcb.fDtrControl = static_cast<DWORD>(s.dtr) & 3;  // DTR_CONTROL_DISABLE, _ENABLE, _HANDSHAKE
    dcb.fDsrSensitivity = s.dsrGatesInput;
    dcb.fTXContinueOnXoff = s.sendWhileInputFull;
    dcb.fOutX = s.xonXoffOutput;
    dcb.fInX = s.xonXoffInput;
    dcb.fErrorChar = s.replaceParityErrors;
    dcb.fNull = s.discardNulls;
    dcb.fRtsControl = static_cast<DWORD>(s.rts) & 3;  // RTS_CONTROL_DISABLE, _ENABLE, _HANDSHAKE, _TOGGLE
    dcb.fAbortOnError = s.abortOnError;
    dcb.XonLim = s.xonLimit;
    dcb.XoffLim = s.xoffLimit;
    dcb.ByteSize = s.byteSize;
    dcb.Parity = static_cast<BYTE>(s.parity);      // NOPARITY, ODDPARITY, EVENPARITY, MARK, SPACE
    dcb.StopBits = static_cast<BYTE>(s.stopBits);  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    dcb.XonChar = s.xonChar;
    dcb.XoffChar = s.xoffChar;
    dcb.ErrorChar = s.errorChar;
    dcb.EofChar = s.eofChar;
    dcb.EvtChar = s.eventChar;
    return SetCommState(native(port), &dcb) != 0;
  }

  // What the driver holds and what a read ahead has fetched of it.
  bool inputQueued(Handle port, std::uint32_t& count) override {
    if (!queuedBySystem(port, count)) return false;
    std::lock_guard lock(stateLock);
    auto found = readAheads.find(port);
    if (found != readAheads.end()) count += found->second.ahead.waiting();
    return true;
  }

  // The documented way to let one read return whatever has arrived (ReadIntervalTimeout and
  // ReadTotalTimeoutMultiplier MAXDWORD, a constant below MAXDWORD) left a 4 KiB overlapped read
  // under Wine waiting with three bytes in for ten seconds, with a constant of MAXDWORD - 1 and of
  // 1000 ms alike. Sizing the read to the queue works with the plain time-outs on every Windows.
  // Bytes a read ahead holds are handed out first. The queue is asked for before reading (under
  // Wine that costs no server request, the read does), so that a read never waits for more than
  // has arrived, but for a read ahead of a full queue, which the quiet time ends.
  IoResult readBytes(Handle port, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& count,
                     Overlapped& record) override {
    {
      std::lock_guard lock(stateLock);
      auto found = readAheads.find(port);
      if (found != readAheads.end() && found->second.ahead.waiting() > 0) {
        count = found->second.ahead.take(buffer, capacity);
        return IoResult::Completed;
      }
    }
    std::uint32_t queued = 0;
    const bool queueKnown = capacity > 1 && queuedBySystem(port, queued);
    if (queueKnown && queued >= fullQueue) return readAhead(port, buffer, capacity, count, record);
    if (queueKnown && queued < capacity) capacity = queued > 0 ? queued : 1;
    DWORD moved = 0;
    BOOL done = ReadFile(native(port), buffer, capacity, &moved, startRecord(record));
    return started(done, moved, count);
  }

  IoResult writeByte(Handle port, const std::uint8_t* byte, std::uint32_t& count, Overlapped& record) override {
    DWORD moved = 0;
    BOOL done = WriteFile(native(port), byte, 1, &moved, startRecord(record));
    return started(done, moved, count);
  }

  IoResult transferResult(Handle port, Overlapped& record, std::uint32_t& count) override {
    DWORD moved = 0;
    if (GetOverlappedResult(native(port), systemRecord(record), &moved, FALSE)) {
      count = moved;
      std::lock_guard lock(stateLock);
      if (PortReadAhead* filled = fillingFrom(port, record)) count = filled->ahead.finish(moved);
      return IoResult::Completed;
    }
    // Without waiting, Windows reports a transfer still under way as ERROR_IO_INCOMPLETE; it is
    // as unfinished as ERROR_IO_PENDING and no reason to end the link.
    DWORD error = GetLastError();
    if (error == ERROR_IO_INCOMPLETE || error == ERROR_IO_PENDING) return IoResult::Pending;
    dropReadAhead(port, record);
    return IoResult::Failed;
  }

  // CancelIo reaches the transfers that the calling thread started: the worker's own, as every
  // transfer is started and cancelled by the worker. Waiting for the record afterwards means the
  // system has let go of the buffer and the record; a record with nothing outstanding returns at once.
  void cancelTransfer(Handle port, Overlapped& record) override {
    CancelIo(native(port));
    DWORD moved = 0;
    GetOverlappedResult(native(port), systemRecord(record), &moved, TRUE);
    dropReadAhead(port, record);
  }

  bool startThread(Thread& thread, void (*entry)(void*), void* argument, std::uint32_t& threadId) override {
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (!start) return false;
    unsigned id = 0;
    std::uintptr_t handle = _beginthreadex(nullptr, 0, threadMain, start, 0, &id);
    if (handle == 0) {
      delete start;
      return false;
    }
    thread.native = handle;
    thread.joinable = true;
    threadId = id;
    return true;
  }

  void joinThread(Thread& thread) override {
    if (!thread.joinable) return;
    HANDLE handle = reinterpret_cast<HANDLE>(thread.native);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread.native = 0;
    thread.joinable = false;
  }

  void describeLastError(LinkFailure& failure) override {
    DWORD error = GetLastError();
    failure.systemError = static_cast<int>(error);
    switch (error) {
      case ERROR_INVALID_FUNCTION:
        failure.reason = "not a serial port";
        return;
      // What a transfer ends with when the device has gone: a USB adapter pulled out, or the far
      // end of the line closed.
      case ERROR_BROKEN_PIPE:
      case ERROR_BAD_COMMAND:
      case ERROR_DEVICE_REMOVED:
      case ERROR_DEV_NOT_EXIST:
      case ERROR_GEN_FAILURE:
        failure.reason = systemMessage(error) + " (was the device unplugged?)";
        return;
      default:
        failure.reason = systemMessage(error);
        return;
    }
  }

 private:
  std::mutex stateLock;
  std::vector<Handle> clearEvents;             // under stateLock
  std::map<Handle, PortReadAhead> readAheads;  // by port, under stateLock

  void forgetClear(Handle event) { std::erase(clearEvents, event); }

  // Each transfer starts from a clean record, and its event is set when it completes.
  OVERLAPPED* startRecord(Overlapped& record) {
    {
      std::lock_guard lock(stateLock);
      forgetClear(record.event);
    }
    return freshRecord(record);
  }

  static bool queuedBySystem(Handle port, std::uint32_t& count) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(native(port), &errors, &status)) return false;
    count = status.cbInQue;
    return true;
  }

  // One system read into the port's read-ahead block; its first bytes go to `buffer`.
  IoResult readAhead(Handle port, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& count,
                     Overlapped& record) {
    OVERLAPPED* overlapped = startRecord(record);
    ReadAhead* ahead = nullptr;
    {
      std::lock_guard lock(stateLock);
      PortReadAhead& portAhead = readAheads[port];
      portAhead.filling = &record;
      portAhead.ahead.startInto(buffer, capacity);
      ahead = &portAhead.ahead;
    }
    DWORD moved = 0;
    if (ReadFile(native(port), ahead->block(), ReadAhead::readAheadCapacity, &moved, overlapped)) {
      std::lock_guard lock(stateLock);
      readAheads[port].filling = nullptr;
      count = ahead->finish(moved);
      return IoResult::Completed;
    }
    if (GetLastError() == ERROR_IO_PENDING) return IoResult::Pending;
    dropReadAhead(port, record);
    return IoResult::Failed;
  }

  // Under stateLock: the port's read ahead when `record` is the read filling it.
  PortReadAhead* fillingFrom(Handle port, const Overlapped& record) {
    auto found = readAheads.find(port);
    if (found == readAheads.end() || found->second.filling != &record) return nullptr;
    found->second.filling = nullptr;
    return &found->second;
  }

  void dropReadAhead(Handle port, const Overlapped& record) {
    LastErrorKept kept;
    std::lock_guard lock(stateLock);
    if (PortReadAhead* dropped = fillingFrom(port, record)) dropped->ahead.abandon();
  }
};

}  // namespace

Platform& systemPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace linkos
