// One serial port, read and written by its own worker thread, reporting through plain-function
// callbacks that all run on that worker. Received bytes go to the run handler, one completed read
// at a time, when it is set, and otherwise one by one to the byte handler.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/platform.h"
#include "link/port_types.h"

enum class LinkEvent : int {
  Started = 0,
  Stop = 1,
  Spare = 2,
  ReadDone = 3,
  WriteDone = 4,
  SendRequest = 5,
};
inline constexpr int linkEventCount = 6;

enum class LinkOpenResult : std::int32_t {
  Ok = 0,
  MaskFailed = 1,
  TimeoutsFailed = 2,
  StateFailed = 4,
  OpenFailed = 8,
  NoName = 16,
};

using ByteHandler = void (*)(std::uint8_t);
using BytesHandler = void (*)(const std::uint8_t* bytes, std::size_t count);
using NotifyHandler = void (*)();

class SerialLink {
 public:
  SerialLink();
  // Runs on the given platform layer instead of the system's (tests script failures with it).
  explicit SerialLink(linkos::Platform& platform);
  // Stops a running worker and waits for its exit path before the events are closed. Never from
  // the link's own callbacks: the worker still uses the object after them.
  ~SerialLink();
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // A link whose worker still runs is stopped and waited for first. Not from the link's callbacks:
  // there it fails with OpenFailed.
  LinkOpenResult open(const char* name, std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize);
  // Asks the worker to end. When onBytesReceived, onByteReceived, onWriteDone or onOpened is
  // running on another thread it waits for that callback to return, so that none is still running
  // or begins after stop() has returned; a callback that waits for the caller of stop() would
  // therefore never end.
  void stop();
  // Blocks until the worker (if one was started) has finished its exit path, onClosed included.
  // From the worker itself (a callback) it returns at once.
  void waitUntilFinished();
  void sendByte(std::uint8_t b);
  std::uint32_t bytesWaiting();

  void setByteHandler(ByteHandler handler);
  // Takes every received byte, each completed read whole (up to runCapacity bytes), instead of
  // the byte handler. The pointer is good only until the handler returns.
  void setBytesHandler(BytesHandler handler);
  void setOpenedHandler(NotifyHandler handler);
  void setClosedHandler(NotifyHandler handler);
  void setWriteDoneHandler(NotifyHandler handler);

  void signalEvent(int slot);

  const std::string& name() const { return portName; }
  // Why the last open failed; once waitUntilFinished() has returned, why the worker ended when a
  // port error, not stop(), ended it.
  const LinkFailure& lastFailure() const { return failure; }

  // The most bytes one read takes, and so one run handed to the run handler.
  static constexpr std::uint32_t runCapacity = 4096;

 private:
  static constexpr int slot(LinkEvent event) { return static_cast<int>(event); }
  static void threadEntry(void* link);
  // The worker's steps (link_worker.cpp), on one run's buffers and its end.
  struct WorkerRun;
  void run();
  void readWhatIsWaiting(WorkerRun& current);
  void startRead(WorkerRun& current);
  void startWrite(WorkerRun& current);
  void takeSignalled(WorkerRun& current, int signalled);
  void takeResult(WorkerRun& current, LinkEvent transfer, linkos::IoResult result);
  void cancelOutstandingTransfers();
  void closePort();
  bool onWorkerThread() const;
  // Callbacks that are delivered only while `running` is set; bytes only inside a delivery window.
  void deliverBytes(const std::uint8_t* bytes, std::uint32_t count);
  void deliver(std::atomic<NotifyHandler>& slot);
  void noteWorkerFailure();

  linkos::Platform& platform;

  std::atomic<std::int32_t> running{0};
  std::string portName;
  std::int32_t baudRate = 0;
  std::int32_t parity = 0;
  linkos::Handle events[linkEventCount];
  std::uint32_t threadId = 0;
  linkos::Handle portHandle = linkos::invalidHandle;
  linkos::Overlapped readOverlapped;
  linkos::Overlapped writeOverlapped;
  std::uint8_t writePending = 0;
  std::uint8_t readPending = 0;
  std::atomic<std::uint8_t> txByte{0};
  std::atomic<NotifyHandler> onOpened{nullptr};
  std::atomic<NotifyHandler> onClosed{nullptr};
  std::atomic<NotifyHandler> onWriteDone{nullptr};
  std::atomic<ByteHandler> onByteReceived{nullptr};
  std::atomic<BytesHandler> onBytesReceived{nullptr};

  linkos::Thread worker;
  LinkFailure failure;

  // Held while onOpened or onWriteDone runs, and by stop() from other threads.
  std::mutex deliveryLock;
  // Raised while the worker hands bytes to onBytesReceived or onByteReceived; stop() from other
  // threads waits for it to fall.
  std::atomic<bool> deliveringBytes{false};
  // Held while portHandle changes, and by bytesWaiting(), which may run on any thread.
  std::mutex portLock;
  std::atomic<std::thread::id> workerThread{};
  // Written by the worker when a port error ends it; handed to `failure` once it has been joined.
  LinkFailure workerFailure;
};
