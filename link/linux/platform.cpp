// The link's platform on Linux. An event is an eventfd; the wait is one poll over the events and,
// for each event that stands for a waiting transfer, the port the transfer waits on. Ports are
// terminal devices opened non-blocking and exclusive. A read of a whole buffer is one read() into
// the caller's buffer; a smaller one (the link reads single bytes for a byte handler) is served
// from a buffer of the layer's own, refilled by one read() of whatever the driver holds, so that a
// burst costs one system call rather than one per byte. Nothing completes in the background: a
// waiting transfer is carried out when its port is ready and the link collects it.
#include "link/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "link/linux/device_identity.h"
#include "link/linux/port_names.h"
#include "link/linux/system_failure.h"
#include "link/linux/termios_settings.h"
#include "link/port_types.h"

namespace linkos {
namespace {

constexpr int maxWaitCount = 64;
constexpr std::size_t layerBufferSize = 4096;

struct Port;

// What a handle points at.
struct Object {
  enum class Kind { Event, Port };
  Kind kind;
  int fd;
};

struct Event : Object {
  bool manualReset = false;
  // Set after each setEvent, so that resetting an event nobody signalled costs no system call.
  std::atomic<bool> maybeSignalled{false};
  // While a transfer waits: the port whose readiness signals this event, and for what.
  Port* armedPort = nullptr;
  short armedFor = 0;
};

struct Port : Object {
  // The events armed on this port, for reading and for writing.
  Event* armed[2] = {};
  std::uint8_t buffer[layerBufferSize];
  std::uint32_t next = 0;
  std::uint32_t end = 0;
  // end - next, for inputQueued() on other threads.
  std::atomic<std::uint32_t> buffered{0};
};

// The state of one transfer, kept in its Overlapped record.
struct Transfer {
  std::uint8_t* target = nullptr;        // a read's buffer
  const std::uint8_t* source = nullptr;  // a write's byte
  std::uint32_t capacity = 0;            // a read's buffer size
  bool isRead = false;
  bool pending = false;
};
static_assert(sizeof(Transfer) <= sizeof(Overlapped::system) && alignof(Transfer) <= 8);

// The transfer lives in the record's own bytes, which give it its storage.
Transfer& transferIn(Overlapped& record) { return *std::launder(reinterpret_cast<Transfer*>(record.system)); }

// A handle is the address of the object it names, as the system's handles are opaque integers.
Object* objectOf(Handle handle) {
  return handle == invalidHandle || handle == 0
             ? nullptr
             : reinterpret_cast<Object*>(handle);  // NOLINT(performance-no-int-to-ptr)
}

Event* eventOf(Handle handle) {
  Object* object = objectOf(handle);
  return object != nullptr && object->kind == Object::Kind::Event ? static_cast<Event*>(object) : nullptr;
}

Port* portOf(Handle handle) {
  Object* object = objectOf(handle);
  return object != nullptr && object->kind == Object::Kind::Port ? static_cast<Port*>(object) : nullptr;
}

Handle handleOf(Object* object) { return reinterpret_cast<Handle>(object); }

int directionOf(short armedFor) { return armedFor == POLLIN ? 0 : 1; }

void disarm(Event& event) {
  if (event.armedPort != nullptr) {
    event.armedPort->armed[directionOf(event.armedFor)] = nullptr;
    event.armedPort = nullptr;
    event.armedFor = 0;
  }
}

void arm(Event& event, Port& port, short armedFor) {
  disarm(event);
  Event*& slot = port.armed[directionOf(armedFor)];
  if (slot != nullptr) {
    disarm(*slot);
  }
  slot = &event;
  event.armedPort = &port;
  event.armedFor = armedFor;
}

// Stores the transfer's state and lets its event follow the port while it waits. Makes no system
// call, so errno still tells why a failed transfer failed.
void track(Overlapped& record, const Transfer& transfer, Port& port) {
  // Field by field: one wide copy of a transfer just built field by field on the stack stalls on
  // every byte read, waiting for the narrow stores to reach memory.
  Transfer& stored = transferIn(record);
  stored.target = transfer.target;
  stored.source = transfer.source;
  stored.capacity = transfer.capacity;
  stored.isRead = transfer.isRead;
  stored.pending = transfer.pending;
  if (Event* event = eventOf(record.event)) {
    if (transfer.pending) {
      arm(*event, port, transfer.isRead ? POLLIN : POLLOUT);
    } else {
      disarm(*event);
    }
  }
}

// One read() of up to `size` bytes.
IoResult readOnce(int fd, std::uint8_t* target, std::size_t size, std::uint32_t& got) {
  ssize_t done;
  do {
    done = ::read(fd, target, size);
  } while (done < 0 && errno == EINTR);
  if (done < 0) {
    return errno == EAGAIN ? IoResult::Pending : IoResult::Failed;
  }
  if (done == 0) {
    errno = EIO;  // the line hung up: the device is gone
    return IoResult::Failed;
  }
  got = static_cast<std::uint32_t>(done);
  return IoResult::Completed;
}

IoResult takeBytes(Port& port, std::uint8_t* target, std::uint32_t capacity, std::uint32_t& count) {
  if (capacity == 0) {
    errno = EINVAL;
    return IoResult::Failed;
  }
  if (port.next == port.end) {
    // Nothing is gained by passing a whole buffer's worth through the layer's own.
    if (capacity >= layerBufferSize) {
      return readOnce(port.fd, target, capacity, count);
    }
    std::uint32_t got = 0;
    if (const IoResult result = readOnce(port.fd, port.buffer, sizeof port.buffer, got);
        result != IoResult::Completed) {
      return result;
    }
    port.next = 0;
    port.end = got;
  }
  const std::uint32_t taken = std::min(capacity, port.end - port.next);
  std::memcpy(target, port.buffer + port.next, taken);
  port.next += taken;
  port.buffered.store(port.end - port.next, std::memory_order_relaxed);
  count = taken;
  return IoResult::Completed;
}

IoResult putByte(Port& port, const std::uint8_t* source, std::uint32_t& count) {
  ssize_t put;
  do {
    put = ::write(port.fd, source, 1);
  } while (put < 0 && errno == EINTR);
  if (put == 1) {
    count = 1;
    return IoResult::Completed;
  }
  if (put < 0 && errno == EAGAIN) {
    return IoResult::Pending;
  }
  if (put == 0) {
    errno = EIO;
  }
  return IoResult::Failed;
}

// The exclusive mark goes first: on a pseudo-terminal it outlives the close, and every later open
// but root's, our own reconnect among them, would find the port busy. The lock goes with the
// close.
void closePortDescriptor(int fd) {
  ioctl(fd, TIOCNXCL);
  ::close(fd);
}

// Takes an auto-reset event's signal; false when another waiter took it first.
bool consume(Event& event) {
  std::uint64_t value = 0;
  return ::read(event.fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

struct ThreadStart {
  void (*entry)(void*) = nullptr;
  void* argument = nullptr;
  std::mutex lock;
  std::condition_variable started;
  bool known = false;
  std::uint32_t id = 0;
};

void* threadMain(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  void (*entry)(void*) = start->entry;
  void* argument = start->argument;
  {
    std::lock_guard lock(start->lock);
    start->id = static_cast<std::uint32_t>(gettid());
    start->known = true;
    start->started.notify_one();
  }
  // `start` belongs to startThread(), which may have returned by now.
  entry(argument);
  return nullptr;
}

class LinuxPlatform final : public Platform {
 public:
  Handle createEvent(bool manualReset) override {
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
      return invalidHandle;
    }
    auto* event = new Event;
    event->kind = Object::Kind::Event;
    event->fd = fd;
    event->manualReset = manualReset;
    return handleOf(event);
  }

  bool setEvent(Handle handle) override {
    Event* event = eventOf(handle);
    if (event == nullptr) {
      errno = EBADF;
      return false;
    }
    const std::uint64_t one = 1;
    if (::write(event->fd, &one, sizeof one) != static_cast<ssize_t>(sizeof one) && errno != EAGAIN) {
      return false;
    }
    event->maybeSignalled.store(true);
    return true;
  }

  bool resetEvent(Handle handle) override {
    Event* event = eventOf(handle);
    if (event == nullptr) {
      errno = EBADF;
      return false;
    }
    if (event->maybeSignalled.load() && event->maybeSignalled.exchange(false)) {
      std::uint64_t value = 0;
      if (::read(event->fd, &value, sizeof value) < 0 && errno != EAGAIN) {
        return false;
      }
    }
    return true;
  }

  int waitForAny(const Handle* handles, int count) override {
    if (count <= 0 || count > maxWaitCount) {
      errno = EINVAL;
      return -1;
    }
    Event* events[maxWaitCount];
    int portEntry[maxWaitCount];
    pollfd entries[2 * maxWaitCount];
    int used = count;
    for (int i = 0; i < count; ++i) {
      events[i] = eventOf(handles[i]);
      if (events[i] == nullptr) {
        errno = EBADF;
        return -1;
      }
      entries[i] = pollfd{events[i]->fd, POLLIN, 0};
      portEntry[i] = -1;
      if (Port* port = events[i]->armedPort) {
        portEntry[i] = used;
        entries[used++] = pollfd{port->fd, events[i]->armedFor, 0};
      }
    }
    for (;;) {
      if (poll(entries, static_cast<nfds_t>(used), -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return -1;
      }
      // In slot order, so that the lowest signalled slot wins.
      for (int i = 0; i < count; ++i) {
        const short eventReady = entries[i].revents;
        if ((eventReady & (POLLERR | POLLNVAL)) != 0) {
          errno = EBADF;
          return -1;
        }
        if ((eventReady & POLLIN) != 0 && (events[i]->manualReset || consume(*events[i]))) {
          return i;
        }
        // Readable, writable, hung up or failed: collecting the transfer tells which.
        if (portEntry[i] >= 0 && entries[portEntry[i]].revents != 0) {
          return i;
        }
      }
    }
  }

  void closeHandle(Handle handle) override {
    if (Event* event = eventOf(handle)) {
      disarm(*event);
      ::close(event->fd);
      delete event;
    } else if (Port* port = portOf(handle)) {
      for (Event* event : port->armed) {
        if (event != nullptr) {
          disarm(*event);
        }
      }
      closePortDescriptor(port->fd);
      delete port;
    }
  }

  Handle openPort(const std::string& name, LinkFailure& failure) override {
    std::string device;
    if (!resolvePortName(name, device, failure)) {
      return invalidHandle;
    }
    failure.device = device;
    // Opened, such a node would give a device nobody sends on (a new pseudo-terminal's master) or
    // the user's own terminal: a wait for ever at best.
    if (struct stat node{}; stat(device.c_str(), &node) == 0 && S_ISCHR(node.st_mode)) {
      if (std::string why = multiplexerReason(major(node.st_rdev), minor(node.st_rdev)); !why.empty()) {
        failure.systemError = 0;
        failure.reason = std::move(why);
        return invalidHandle;
      }
    }
    // Without O_NOCTTY a session leader would take the port as its controlling terminal and be
    // killed by SIGHUP when the device is unplugged.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      describeErrno(errno, failure);
      return invalidHandle;
    }
    // Exclusive as on Windows: flock() keeps out every program that locks too (root included),
    // TIOCEXCL every other open but root's.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      describeErrno(error, failure);
      if (error == EWOULDBLOCK) {
        failure.reason = busyReason;
      }
      return invalidHandle;
    }
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
      const int error = errno;
      ::close(fd);
      describeErrno(error, failure);
      return invalidHandle;
    }
    auto* port = new Port;
    port->kind = Object::Kind::Port;
    port->fd = fd;
    return handleOf(port);
  }

  bool watchNoLineEvents(Handle handle) override {
    if (portOf(handle) == nullptr) {
      errno = EBADF;
      return false;
    }
    return true;  // a terminal device reports no line events unless asked
  }

  bool setReadsToWaitForData(Handle handle) override {
    Port* port = portOf(handle);
    if (port == nullptr) {
      errno = EBADF;
      return false;
    }
    return applyReadTimeouts(port->fd);
  }

  bool configureLine(Handle handle, const LineSettings& settings) override {
    Port* port = portOf(handle);
    if (port == nullptr) {
      errno = EBADF;
      return false;
    }
    return applyLineSettings(port->fd, settings);
  }

  bool inputQueued(Handle handle, std::uint32_t& count) override {
    Port* port = portOf(handle);
    int driverHolds = 0;
    if (port == nullptr || ioctl(port->fd, TIOCINQ, &driverHolds) != 0) {
      return false;
    }
    count = port->buffered.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(driverHolds);
    return true;
  }

  IoResult readBytes(Handle handle, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& count,
                     Overlapped& record) override {
    count = 0;
    Port* port = portOf(handle);
    if (port == nullptr) {
      errno = EBADF;
      return IoResult::Failed;
    }
    const IoResult result = takeBytes(*port, buffer, capacity, count);
    track(record, Transfer{buffer, nullptr, capacity, true, result == IoResult::Pending}, *port);
    return result;
  }

  IoResult writeByte(Handle handle, const std::uint8_t* byte, std::uint32_t& count, Overlapped& record) override {
    count = 0;
    Port* port = portOf(handle);
    if (port == nullptr) {
      errno = EBADF;
      return IoResult::Failed;
    }
    const IoResult result = putByte(*port, byte, count);
    track(record, Transfer{nullptr, byte, 0, false, result == IoResult::Pending}, *port);
    return result;
  }

  IoResult transferResult(Handle handle, Overlapped& record, std::uint32_t& count) override {
    count = 0;
    Transfer transfer = transferIn(record);
    if (!transfer.pending) {
      return IoResult::Completed;  // nothing outstanding, nothing moved
    }
    Port* port = portOf(handle);
    if (port == nullptr) {
      errno = EBADF;
      return IoResult::Failed;
    }
    const IoResult result = transfer.isRead ? takeBytes(*port, transfer.target, transfer.capacity, count)
                                            : putByte(*port, transfer.source, count);
    transfer.pending = result == IoResult::Pending;
    track(record, transfer, *port);
    return result;
  }

  void cancelTransfer(Handle, Overlapped& record) override {
    // Nothing runs in the background here: forgetting the transfer is all it takes.
    transferIn(record).pending = false;
    if (Event* event = eventOf(record.event)) {
      disarm(*event);
    }
  }

  bool startThread(Thread& thread, void (*entry)(void*), void* argument, std::uint32_t& threadId) override {
    ThreadStart start;
    start.entry = entry;
    start.argument = argument;
    pthread_t native;
    if (const int error = pthread_create(&native, nullptr, threadMain, &start); error != 0) {
      errno = error;
      return false;
    }
    // Waits for the thread to tell its system-wide id, which only it can read.
    std::unique_lock lock(start.lock);
    start.started.wait(lock, [&] { return start.known; });
    threadId = start.id;
    thread.native = static_cast<std::uintptr_t>(native);
    thread.joinable = true;
    return true;
  }

  void joinThread(Thread& thread) override {
    if (!thread.joinable) {
      return;
    }
    pthread_join(static_cast<pthread_t>(thread.native), nullptr);
    thread.joinable = false;
    thread.native = 0;
  }

  void describeLastError(LinkFailure& failure) override { describeErrno(errno, failure); }
};

}  // namespace

Platform& systemPlatform() {
  static LinuxPlatform platform;
  return platform;
}

}  // namespace linkos
