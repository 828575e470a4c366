#include "viewer/connection/port_commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "capture/frame_fan_out.h"
#include "link/port_keys.h"
#include "link/serial_link.h"
#include "stream/screen_stream.h"
#include "text/user_message.h"
#include "viewer/connection/device_watch.h"
#include "viewer/connection/keyed_ports.h"
#include "viewer/connection/line_statistics.h"
#include "viewer/connection/link_status.h"
#include "viewer/connection/reconnect_rule.h"
#include "viewer/options/command_line.h"
#include "viewer/process/main_thread_wakeup.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t noParity = 0;
constexpr std::uint8_t eightDataBits = 8;

// The connection the current link serves, or served until its device went.
struct Connection {
  std::string portName;  // COM<n> or a device path, as the user chose it
  // What the name resolved to when it was opened. A device that comes back is opened by this, not
  // by its key again: once it has gone, the key may find another port.
  std::string device;
  // What the device was when it was last opened: only the same one is opened again by itself.
  DeviceIdentity identity;
  // The line said about what is under the name instead, so that it is said once.
  std::string saidInstead;
  Clock::time_point began;
  bool running = false;  // the worker started and has not been joined since
};

void reportOpenFailure(const char* name, const LinkFailure& failure) {
  // A device path given as the name is said once.
  if (failure.device.empty() || failure.device == name)
    tellUser(stderr, "%s: %s\n", name, failure.reason.c_str());
  else
    tellUser(stderr, "%s (%s): %s\n", name, failure.device.c_str(), failure.reason.c_str());
}

// Standard output may be a file or a pipe: a user watching it must see each line when it happens.
void printLine(const std::string& line) {
  tellUser(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

// The one serial link the viewer owns, the connection it serves and what the program listens
// with. The link's handlers are plain functions, so they reach the one owner through `owner`.
class PortConnectionOwner {
 public:
  bool connectNamed(const std::string& name);
  void disconnect();
  void attend();
  bool printStatistics();

  void setListeners(const ConnectionListeners& given) { listeners = given; }
  void setLineRate(std::uint32_t baud) { baudRate = baud; }
  std::uint32_t lineRate() const { return baudRate; }
  void setAutomaticReconnect(bool on) { automaticReconnect = on; }
  const std::string& portName() const { return connection.portName; }
  bool running() const { return connection.running; }

  // The link's worker.
  void opened() const;
  void bytes(const std::uint8_t* bytes, std::size_t count) const;
  void closed();

 private:
  bool openLink(const char* name);
  void printConnectionLine() const;
  std::string portLabel() const;
  std::string howToOpenAgain() const;
  void waitForTheDevice();
  void linkEndedByItself();
  void tryTheDeviceAgain();

  std::unique_ptr<SerialLink> currentLink;
  std::uint32_t baudRate = defaultBaudRate;
  bool automaticReconnect = true;
  Connection connection;
  ConnectionListeners listeners;
  // Set by the closed handler; the main thread learns from it that a worker has ended.
  std::atomic<bool> linkEnded{false};
};

PortConnectionOwner owner;

void PortConnectionOwner::opened() const {
  noteConnectionOpened();
  noteLinkState(LinkState::Connected);
  if (listeners.opened) listeners.opened();
}

void PortConnectionOwner::bytes(const std::uint8_t* bytes, std::size_t count) const {
  if (listeners.bytes) listeners.bytes(bytes, count);
  decodeBytes(bytes, count);
}

// The listener first: the connection's recordings end with it, before anyone can see it ended.
void PortConnectionOwner::closed() {
  if (listeners.closed) listeners.closed();
  noteConnectionClosed();
  noteLinkState(LinkState::Disconnected);
  linkEnded.store(true);
  requestMainThreadWakeUp();
}

void linkOpened() { owner.opened(); }
void linkBytes(const std::uint8_t* bytes, std::size_t count) { owner.bytes(bytes, count); }
void linkClosed() { owner.closed(); }

void PortConnectionOwner::printConnectionLine() const {
  const double seconds = std::chrono::duration<double>(Clock::now() - connection.began).count();
  printLine(lineStatisticsText(connection.portName, lineTotals(), seconds, baudRate));
}

// `name` is a port key's name or, for a device that came back, the device itself. No worker may
// run: the decoder starts afresh for the new connection.
bool PortConnectionOwner::openLink(const char* name) {
  startConnection();
  if (currentLink->open(name, static_cast<std::int32_t>(baudRate), noParity, eightDataBits) != LinkOpenResult::Ok)
    return false;
  connection.began = Clock::now();
  connection.running = true;
  return true;
}

// "COM1 (/dev/ttyUSB0)", or the device alone when it was given as the name.
std::string PortConnectionOwner::portLabel() const {
  if (connection.device.empty() || connection.device == connection.portName) return connection.portName;
  return connection.portName + " (" + connection.device + ")";
}

// "press 1", for the key that opens the port again; a device path that no key opens has none.
std::string PortConnectionOwner::howToOpenAgain() const {
  if (const int key = keyOpening(connection.portName); key != 0) return "press " + std::to_string(key);
  return "start the viewer again";
}

void PortConnectionOwner::waitForTheDevice() {
  const LinkFailure& failure = currentLink->lastFailure();
  const std::string why = failure.reason.empty() ? "the device has gone" : failure.reason;
  if (reopenedOnlyByKey(connection.identity)) {
    printLine(portLabel() + ": " + why +
              "; a pseudo-terminal's number goes to the next terminal anyone opens, so it is not opened again by "
              "itself: " +
              howToOpenAgain() + " when the device is back");
    return;
  }
  connection.saidInstead.clear();
  if (!startDeviceWatch(connection.device, namesWorthWatching(connection.identity))) {
    tellUser(stderr, "%s: %s; cannot wait for it to come back: %s\n", portLabel().c_str(), why.c_str(),
             std::strerror(errno));
    return;
  }
  noteLinkState(LinkState::Waiting);
  printLine(portLabel() + ": " + why + "; waiting for it to come back");
}

void PortConnectionOwner::linkEndedByItself() {
  // The worker is on its exit path, which only hands the caption on: this wait is short.
  currentLink->waitUntilFinished();
  connection.running = false;
  printConnectionLine();
  if (automaticReconnect && !connection.device.empty()) waitForTheDevice();
}

void PortConnectionOwner::tryTheDeviceAgain() {
  const DeviceIdentity now = identifyDevice(connection.device);
  const ReconnectChoice choice = chooseReconnect(connection.identity, now);
  if (choice.kind == ReconnectChoice::Kind::OtherDevice && choice.whatIsThere != connection.saidInstead) {
    connection.saidInstead = choice.whatIsThere;
    printLine(portLabel() + ": " + choice.whatIsThere + " is there now, not the device that left; still waiting");
  }
  // Quietly: a device on its way back may not open at the first sign.
  if (choice.kind != ReconnectChoice::Kind::Open || !openLink(choice.device.c_str())) return;
  connection.identity = now;
  stopDeviceWatch();
  printLine(portLabel() + ": back, connected");
}

bool PortConnectionOwner::connectNamed(const std::string& name) {
  disconnect();

  currentLink.reset(new (std::nothrow) SerialLink);
  if (!currentLink) return false;
  currentLink->setBytesHandler(linkBytes);
  currentLink->setOpenedHandler(linkOpened);
  currentLink->setClosedHandler(linkClosed);

  connection = Connection{name, {}, {}, {}, {}, false};
  noteLinkPort(name);
  // A failed link stays current, its port closed, until the next command releases it.
  if (!openLink(name.c_str())) {
    reportOpenFailure(name.c_str(), currentLink->lastFailure());
    return false;
  }
  connection.device = currentLink->lastFailure().device;
  connection.identity = identifyDevice(connection.device);
  return true;
}

void PortConnectionOwner::disconnect() {
  stopDeviceWatch();
  noteLinkState(LinkState::Disconnected);
  if (!currentLink) return;
  currentLink->stop();
  // The worker's exit path still uses the link; its closed handler only hands the end on, so
  // waiting here on the main thread cannot hold it up.
  currentLink->waitUntilFinished();
  linkEnded.store(false);
  if (connection.running) printConnectionLine();
  connection.running = false;
  currentLink.reset();
}

void PortConnectionOwner::attend() {
  if (linkEnded.exchange(false) && currentLink && connection.running) linkEndedByItself();
  if (deviceWatchRunning() && takeDeviceSign() && currentLink) tryTheDeviceAgain();
}

bool PortConnectionOwner::printStatistics() {
  if (!connection.running) return false;
  printConnectionLine();
  return true;
}

}  // namespace

void setConnectionListeners(const ConnectionListeners& listeners) { owner.setListeners(listeners); }

void connectPort(int port) { owner.connectNamed(nameOpenedByKey(std::min(port, portKeyCount))); }

bool connectPortNamed(const std::string& name) { return owner.connectNamed(name); }

void disconnectPort() { owner.disconnect(); }

void setLineRate(std::uint32_t baud) { owner.setLineRate(baud); }
std::uint32_t lineRate() { return owner.lineRate(); }

void setAutomaticReconnect(bool on) { owner.setAutomaticReconnect(on); }

void attendToLink() { owner.attend(); }

bool connectionRunning() { return owner.running(); }

const std::string& connectionPortName() { return owner.portName(); }

bool printLineStatistics() { return owner.printStatistics(); }
