// The link object: its events, opening and configuring the port, and the hand-overs to the worker.
#include "link/serial_link.h"

#include "link/line_settings.h"

namespace {

// One slot of the callbacks: a handler is installed only into an empty slot, null always clears.
template <typename Handler>
void installHandler(std::atomic<Handler>& slot, Handler handler) {
  if (handler == nullptr) {
    slot.store(nullptr);
    return;
  }
  Handler empty = nullptr;
  slot.compare_exchange_strong(empty, handler);
}

// "115200 baud 8N1", as a user who set up the device would write it.
std::string lineText(std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize) {
  const char parityLetter = parity == 1 ? 'O' : parity == 2 ? 'E' : 'N';
  return std::to_string(baudRate) + " baud " + std::to_string(byteSize) + parityLetter + "1";
}

}  // namespace

SerialLink::SerialLink() : SerialLink(linkos::systemPlatform()) {}

SerialLink::SerialLink(linkos::Platform& platform) : platform(platform) {
  for (int i = 0; i < linkEventCount; ++i) {
    const bool manualReset = i == slot(LinkEvent::ReadDone) || i == slot(LinkEvent::WriteDone);
    events[i] = platform.createEvent(manualReset);
    if (events[i] == linkos::invalidHandle && failure.reason.empty()) {
      platform.describeLastError(failure);
      failure.reason = "could not create the link's events: " + failure.reason;
    }
  }
}

SerialLink::~SerialLink() {
  stop();
  waitUntilFinished();
  for (linkos::Handle& event : events) {
    if (event != linkos::invalidHandle) {
      platform.closeHandle(event);
      event = linkos::invalidHandle;
    }
  }
  closePort();
}

LinkOpenResult SerialLink::open(const char* name, std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize) {
  if (onWorkerThread()) {
    return LinkOpenResult::OpenFailed;  // it would have to wait for itself to end
  }
  // Closing the port under a running worker would pull it out from under its transfers.
  stop();
  waitUntilFinished();
  // A stop() that found no worker to end must not end the next one at once.
  platform.resetEvent(events[slot(LinkEvent::Stop)]);
  closePort();

  for (linkos::Handle event : events) {
    if (event == linkos::invalidHandle) {
      return LinkOpenResult::OpenFailed;  // `failure` says why since construction
    }
  }
  failure = LinkFailure{};
  if (name == nullptr) {
    failure.reason = "no port name given";
    return LinkOpenResult::NoName;
  }
  portName = name;
  this->baudRate = baudRate;
  this->parity = parity;
  readOverlapped = linkos::Overlapped{};
  writeOverlapped = linkos::Overlapped{};
  const linkos::LineSettings settings = lineSettingsFor(baudRate, parity, byteSize);

  linkos::Handle port = platform.openPort(portName, failure);
  {
    std::lock_guard lock(portLock);
    portHandle = port;
  }
  readOverlapped.event = events[slot(LinkEvent::ReadDone)];
  writeOverlapped.event = events[slot(LinkEvent::WriteDone)];

  LinkOpenResult result = LinkOpenResult::Ok;
  // Every step is tried even after one failed; the last failure decides the result and the reason.
  auto step = [&](bool succeeded, LinkOpenResult failedAs) {
    if (!succeeded) {
      platform.describeLastError(failure);
      result = failedAs;
    }
  };
  if (port == linkos::invalidHandle) {
    result = LinkOpenResult::OpenFailed;
  } else {
    step(platform.watchNoLineEvents(port), LinkOpenResult::MaskFailed);
    step(platform.setReadsToWaitForData(port), LinkOpenResult::TimeoutsFailed);
    const bool portTookTheRest = result == LinkOpenResult::Ok;
    step(platform.configureLine(port, settings), LinkOpenResult::StateFailed);
    // A port that took everything before is a serial port refusing the line, most often its speed.
    if (portTookTheRest && result == LinkOpenResult::StateFailed)
      failure.reason = "cannot set " + lineText(baudRate, parity, byteSize) + ": " + failure.reason;
  }
  if (result != LinkOpenResult::Ok) {
    closePort();
    return result;
  }

  // Set before the worker exists, so that a stop() that comes first is never undone by it.
  running.store(1);
  signalEvent(slot(LinkEvent::Started));
  if (!platform.startThread(worker, &SerialLink::threadEntry, this, threadId)) {
    running.store(0);
    platform.describeLastError(failure);
    failure.reason = "could not start the link's worker thread: " + failure.reason;
    closePort();
    return LinkOpenResult::OpenFailed;
  }
  return LinkOpenResult::Ok;
}

void SerialLink::stop() {
  if (onWorkerThread()) {
    running.store(0);  // a callback of this very worker: no other delivery can be under way
  } else {
    {
      std::lock_guard lock(deliveryLock);
      running.store(0);
    }
    // A delivery under way ends at its next byte (or with its run), now that `running` is clear.
    while (deliveringBytes.load()) {
      std::this_thread::yield();
    }
  }
  signalEvent(slot(LinkEvent::Stop));
}

void SerialLink::waitUntilFinished() {
  if (!worker.joinable || onWorkerThread()) {
    return;
  }
  platform.joinThread(worker);
  workerThread.store(std::thread::id{});
  if (!workerFailure.reason.empty()) {
    failure = workerFailure;
    workerFailure = LinkFailure{};
  }
}

void SerialLink::sendByte(std::uint8_t b) {
  txByte.store(b);
  signalEvent(slot(LinkEvent::SendRequest));
}

std::uint32_t SerialLink::bytesWaiting() {
  std::lock_guard lock(portLock);
  std::uint32_t count = 0;
  if (portHandle == linkos::invalidHandle || !platform.inputQueued(portHandle, count)) {
    return 0;
  }
  return count;
}

void SerialLink::setByteHandler(ByteHandler handler) { installHandler(onByteReceived, handler); }
void SerialLink::setBytesHandler(BytesHandler handler) { installHandler(onBytesReceived, handler); }
void SerialLink::setOpenedHandler(NotifyHandler handler) { installHandler(onOpened, handler); }
void SerialLink::setClosedHandler(NotifyHandler handler) { installHandler(onClosed, handler); }
void SerialLink::setWriteDoneHandler(NotifyHandler handler) { installHandler(onWriteDone, handler); }

void SerialLink::signalEvent(int slot) {
  if (slot < 0 || slot >= linkEventCount || events[slot] == linkos::invalidHandle) {
    return;
  }
  platform.setEvent(events[slot]);
}

void SerialLink::closePort() {
  std::lock_guard lock(portLock);
  if (portHandle != linkos::invalidHandle) {
    platform.closeHandle(portHandle);
    portHandle = linkos::invalidHandle;
  }
}

bool SerialLink::onWorkerThread() const { return workerThread.load() == std::this_thread::get_id(); }
