#include "viewer/port_commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "link/serial_link.h"
#include "stream/screen_stream.h"
#include "viewer/window_handoff.h"

namespace {

constexpr int highestPort = 8;
constexpr std::int32_t lineBaudRate = 115200;
constexpr std::int32_t noParity = 0;
constexpr std::uint8_t eightDataBits = 8;

std::unique_ptr<SerialLink> currentLink;

// Both run on the link's worker, where no SDL call may be made: the main thread shows the caption.
void showConnected() { handOffCaption(WindowCaption::Connected); }
void showPortChoice() { handOffCaption(WindowCaption::SelectPort); }

void reportOpenFailure(const char* name, const LinkFailure& failure) {
  if (failure.device.empty())
    std::fprintf(stderr, "%s: %s\n", name, failure.reason.c_str());
  else
    std::fprintf(stderr, "%s (%s): %s\n", name, failure.device.c_str(), failure.reason.c_str());
}

}  // namespace

void connectPort(int port) {
  disconnectPort();

  // No worker feeds the decoder now: the last connection's half frame must not spoil this one's.
  startConnection();
  currentLink.reset(new (std::nothrow) SerialLink);
  if (!currentLink) return;
  currentLink->setByteHandler(decodeByte);
  currentLink->setOpenedHandler(showConnected);
  currentLink->setClosedHandler(showPortChoice);

  char name[] = "COM0";
  name[3] = static_cast<char>(name[3] + std::min(port, highestPort));
  // A failed link stays current, its port closed, until the next command releases it.
  if (currentLink->open(name, lineBaudRate, noParity, eightDataBits) != LinkOpenResult::Ok)
    reportOpenFailure(name, currentLink->lastFailure());
}

void disconnectPort() {
  if (!currentLink) return;
  currentLink->stop();
  // The worker's exit path still uses the link; its closed handler only hands the caption on, so
  // waiting here on the main thread cannot hold it up.
  currentLink->waitUntilFinished();
  currentLink.reset();
}
