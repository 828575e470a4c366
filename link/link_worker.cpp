// The link's worker: one read always outstanding (of a whole run when a run handler is set, of one
// byte otherwise), a wait on the six events, and the exit path that closes the port and reports
// onClosed.
#include "link/serial_link.h"

namespace {

// While one lives, bytes may be handed to their handler, each run or byte after a fresh look at
// `running`; stop() on another thread clears `running` and then waits for the window to close. One
// flag per run of bytes instead of a lock per byte: the lock cost more than decoding the byte.
class ByteDeliveryWindow {
 public:
  explicit ByteDeliveryWindow(std::atomic<bool>& open) : open(open) { open.store(true); }
  ~ByteDeliveryWindow() { open.store(false); }
  ByteDeliveryWindow(const ByteDeliveryWindow&) = delete;
  ByteDeliveryWindow& operator=(const ByteDeliveryWindow&) = delete;

 private:
  std::atomic<bool>& open;
};

}  // namespace

void SerialLink::threadEntry(void* link) {
  if (link != nullptr) {
    static_cast<SerialLink*>(link)->run();
  }
}

// One run of the worker. The buffers of the outstanding transfers live for the whole run, because
// the system may complete a transfer into them at any time until the exit path has cancelled it.
struct SerialLink::WorkerRun {
  std::uint8_t rxBuffer[runCapacity];
  std::uint8_t txBuffer = 0;
  std::uint32_t count = 0;
  bool finished = false;
};

void SerialLink::run() {
  workerThread.store(std::this_thread::get_id());
  writePending = 0;
  readPending = 0;
  WorkerRun current;
  deliver(onOpened);
  while (!current.finished) {
    readWhatIsWaiting(current);
    if (!current.finished) takeSignalled(current, platform.waitForAny(events, linkEventCount));
  }
  running.store(0);
  // The run's buffers go when run() returns: no transfer may still be able to complete into them.
  cancelOutstandingTransfers();
  closePort();
  if (NotifyHandler closed = onClosed.load()) {
    closed();
  }
}

// Bytes the driver already holds are taken one read after another without a wait. Once stop() has
// cleared `running` the loop gives way to the wait, where Stop is found: a device that keeps sending
// faster than the bytes are handled would otherwise keep the worker here for ever.
void SerialLink::readWhatIsWaiting(WorkerRun& current) {
  ByteDeliveryWindow window(deliveringBytes);
  while (readPending == 0 && !current.finished && running.load() != 0) {
    startRead(current);
  }
}

void SerialLink::startRead(WorkerRun& current) {
  // A byte handler alone reads byte by byte, so that what it has not taken yet stays with the
  // system, where bytesWaiting() counts it.
  const std::uint32_t capacity = onBytesReceived.load() != nullptr ? runCapacity : 1;
  takeResult(current, LinkEvent::ReadDone,
             platform.readBytes(portHandle, current.rxBuffer, capacity, current.count, readOverlapped));
}

void SerialLink::startWrite(WorkerRun& current) {
  current.txBuffer = txByte.load();
  takeResult(current, LinkEvent::WriteDone,
             platform.writeByte(portHandle, &current.txBuffer, current.count, writeOverlapped));
}

void SerialLink::takeSignalled(WorkerRun& current, int signalled) {
  switch (signalled) {
    case slot(LinkEvent::Started):
    case slot(LinkEvent::Spare):
      break;
    case slot(LinkEvent::Stop):
      current.finished = true;
      break;
    case slot(LinkEvent::ReadDone): {
      ByteDeliveryWindow window(deliveringBytes);
      takeResult(current, LinkEvent::ReadDone, platform.transferResult(portHandle, readOverlapped, current.count));
      break;
    }
    case slot(LinkEvent::WriteDone):
      takeResult(current, LinkEvent::WriteDone, platform.transferResult(portHandle, writeOverlapped, current.count));
      break;
    case slot(LinkEvent::SendRequest):
      startWrite(current);
      break;
    default:
      noteWorkerFailure();
      current.finished = true;
      break;
  }
}

// What a transfer's result means, whether it came at once or when its event was signalled. A
// read's is taken only inside a ByteDeliveryWindow.
void SerialLink::takeResult(WorkerRun& current, LinkEvent transfer, linkos::IoResult result) {
  const bool read = transfer == LinkEvent::ReadDone;
  std::uint8_t& pending = read ? readPending : writePending;
  switch (result) {
    case linkos::IoResult::Completed:
      platform.resetEvent(events[slot(transfer)]);
      pending = 0;
      if (read) {
        deliverBytes(current.rxBuffer, current.count);
      } else {
        deliver(onWriteDone);
      }
      break;
    case linkos::IoResult::Pending:
      pending = 1;
      break;
    case linkos::IoResult::Failed:
      noteWorkerFailure();
      current.finished = true;
      break;
  }
}

void SerialLink::cancelOutstandingTransfers() {
  if (readPending != 0) {
    platform.cancelTransfer(portHandle, readOverlapped);
    readPending = 0;
  }
  if (writePending != 0) {
    platform.cancelTransfer(portHandle, writeOverlapped);
    writePending = 0;
  }
}

void SerialLink::deliverBytes(const std::uint8_t* bytes, std::uint32_t count) {
  // Within a ByteDeliveryWindow: either stop() sees the window open and waits, or this sees
  // `running` cleared (both are sequentially consistent).
  if (BytesHandler run = onBytesReceived.load()) {
    if (count != 0 && running.load() != 0) {
      run(bytes, count);
    }
    return;
  }
  for (std::uint32_t i = 0; i < count && running.load() != 0; ++i) {
    if (ByteHandler handler = onByteReceived.load()) {
      handler(bytes[i]);
    }
  }
}

void SerialLink::deliver(std::atomic<NotifyHandler>& slot) {
  NotifyHandler handler = slot.load();
  if (handler == nullptr) {
    return;
  }
  std::lock_guard lock(deliveryLock);
  if (running.load() != 0) {
    handler();
  }
}

void SerialLink::noteWorkerFailure() {
  platform.describeLastError(workerFailure);  // first, before anything else can change the error
  workerFailure.device = failure.device;      // what open() resolved the name to
}
