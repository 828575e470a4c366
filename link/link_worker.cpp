// The link's worker: one one-byte read always outstanding, a wait on the six events, and the exit
// path that closes the port and reports onClosed.
#include "link/serial_link.h"

namespace {

constexpr int slot(LinkEvent event) { return static_cast<int>(event); }

// While one lives, bytes may be handed to onByteReceived, each after a fresh look at `running`;
// stop() on another thread clears `running` and then waits for the window to close. One flag per
// run of bytes instead of a lock per byte: the lock cost more than decoding the byte.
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

void SerialLink::run() {
  workerThread.store(std::this_thread::get_id());
  bool finished = false;
  writePending = 0;
  readPending = 0;
  // The buffers of the outstanding transfers: they live for the whole run, because the system may
  // complete a transfer into them at any time until the exit path has cancelled it.
  std::uint8_t rxByte = 0;
  std::uint8_t txBuffer = 0;
  std::uint32_t count = 0;

  deliver(onOpened);

  // What a write's result means, whether it came at once or when its event was signalled.
  auto takeWriteResult = [&](linkos::IoResult result) {
    switch (result) {
      case linkos::IoResult::Completed:
        platform.resetEvent(events[slot(LinkEvent::WriteDone)]);
        writePending = 0;
        deliver(onWriteDone);
        break;
      case linkos::IoResult::Pending:
        writePending = 1;
        break;
      case linkos::IoResult::Failed:
        noteWorkerFailure();
        finished = true;
        break;
    }
  };
  auto startWrite = [&] {
    txBuffer = txByte.load();
    takeWriteResult(platform.writeByte(portHandle, &txBuffer, count, writeOverlapped));
  };

  while (!finished) {
    {
      // Bytes the driver already holds are taken one after another without a wait. Once stop() has
      // cleared `running` the loop gives way to the wait, where Stop is found: a device that keeps
      // sending faster than the bytes are handled would otherwise keep the worker here for ever.
      ByteDeliveryWindow window(deliveringBytes);
      while (readPending == 0 && running.load() != 0) {
        const linkos::IoResult result = platform.readByte(portHandle, &rxByte, count, readOverlapped);
        if (result == linkos::IoResult::Completed) {
          platform.resetEvent(events[slot(LinkEvent::ReadDone)]);
          deliverByte(rxByte);
        } else if (result == linkos::IoResult::Pending) {
          readPending = 1;
        } else {
          noteWorkerFailure();
          finished = true;
          break;
        }
      }
    }
    if (finished) {
      break;
    }

    const int signalled = platform.waitForAny(events, linkEventCount);
    switch (signalled) {
      case slot(LinkEvent::Started):
      case slot(LinkEvent::Spare):
        break;
      case slot(LinkEvent::Stop):
        finished = true;
        break;
      case slot(LinkEvent::ReadDone):
        switch (platform.overlappedResult(portHandle, readOverlapped, count)) {
          case linkos::IoResult::Completed:
            platform.resetEvent(events[slot(LinkEvent::ReadDone)]);
            if (count != 0) {
              ByteDeliveryWindow single(deliveringBytes);
              deliverByte(rxByte);
            }
            readPending = 0;
            break;
          case linkos::IoResult::Pending:
            readPending = 1;
            break;
          case linkos::IoResult::Failed:
            noteWorkerFailure();
            finished = true;
            break;
        }
        break;
      case slot(LinkEvent::WriteDone):
        takeWriteResult(platform.overlappedResult(portHandle, writeOverlapped, count));
        break;
      case slot(LinkEvent::SendRequest):
        startWrite();
        break;
      default:
        noteWorkerFailure();
        finished = true;
        break;
    }
  }

  running.store(0);
  // rxByte and txBuffer go when run() returns: no transfer may still be able to complete into them.
  if (readPending != 0) {
    platform.cancelIo(portHandle, readOverlapped);
    readPending = 0;
  }
  if (writePending != 0) {
    platform.cancelIo(portHandle, writeOverlapped);
    writePending = 0;
  }
  closePort();
  if (NotifyHandler closed = onClosed.load()) {
    closed();
  }
}

void SerialLink::deliverByte(std::uint8_t b) {
  // Within a ByteDeliveryWindow: either stop() sees the window open and waits, or this sees
  // `running` cleared (both are sequentially consistent).
  if (running.load() == 0) {
    return;
  }
  if (ByteHandler handler = onByteReceived.load()) {
    handler(b);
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
