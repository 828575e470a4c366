#include "viewer/port_commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "link/serial_link.h"
#include "stream/screen_stream.h"
#include "viewer/frame_fan_out.h"
#include "viewer/window_handoff.h"

namespace {

constexpr int highestPort = 8;
constexpr std::int32_t lineBaudRate = 115200;
constexpr std::int32_t noParity = 0;
constexpr std::uint8_t eightDataBits = 8;

std::unique_ptr<SerialLink> currentLink;

// Both run on the link's worker, where no SDL call may be made: the main thread shows the caption.
void showConnected() {
  noteConnectionOpened();
  handOffCaption(WindowCaption::Connected);
}
// The connection's recordings end with it.
void showPortChoice() {
  noteConnectionClosed();
  handOffCaption(WindowCaption::SelectPort);
}

void reportOpenFailure(const char* name, const LinkFailure& failure) {
  // A device path given as the name is said once.
  if (failure.device.empty() || failure.device == name)
    std::fprintf(stderr, "%s: %s\n", name, failure.reason.c_str());
  else
    std::fprintf(stderr, "%s (%s): %s\n", name, failure.device.c_str(), failure.reason.c_str());
}

}  // namespace

void connectPort(int port) {
  char name[] = "COM0";
  name[3] = static_cast<char>(name[3] + std::min(port, highestPort));
  connectPortNamed(name);
}

bool connectPortNamed(const std::string& name) {
  disconnectPort();

  currentLink.reset(new (std::nothrow) SerialLink);
  if (!currentLink) return false;
  currentLink->setBytesHandler(decodeBytes);
  currentLink->setOpenedHandler(showConnected);
  currentLink->setClosedHandler(showPortChoice);

  // A failed link stays current, its port closed, until the next command releases it.
  if (currentLink->open(name.c_str(), lineBaudRate, noParity, eightDataBits) == LinkOpenResult::Ok) return true;
  reportOpenFailure(name.c_str(), currentLink->lastFailure());
  return false;
}

void disconnectPort() {
  if (!currentLink) return;
  currentLink->stop();
  // The worker's exit path still uses the link; its closed handler only hands the caption on, so
  // waiting here on the main thread cannot hold it up.
  currentLink->waitUntilFinished();
  currentLink.reset();
}
