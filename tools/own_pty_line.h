// A pseudo-terminal the simulator makes itself, so a viewer can open its far end as a port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/device_line.h"
#include "tools/unique_fd.h"

// Nothing is kept open on the far end: the kernel then reports a hang-up on this end
// whenever no reader has the far end open, which is how readers are seen to come and go.
// (Bytes written meanwhile would wait in the kernel and reach the next reader mid-frame.)
class OwnPtyLine final : public DeviceLine {
 public:
  struct Created {
    std::unique_ptr<OwnPtyLine> line;
    std::string error;
  };
  // The far end starts out at `baud`, so the line reads as the device's until a viewer sets it.
  static Created create(std::uint32_t baud);

  // The far end's path, for the viewer to open.
  const std::string& path() const { return farEndPath; }

  int fd() const override { return controllerEnd.get(); }
  std::string_view name() const override { return farEndPath; }
  bool readersComeAndGo() const override { return true; }
  bool hasReader() const override;
  void dropUnread() override;
  void drain(StopSignals& signals) override;

 private:
  OwnPtyLine(UniqueFd controller, std::string path)
      : controllerEnd(std::move(controller)), farEndPath(std::move(path)) {}
  // A short-lived handle on the far end, without looking its path up again.
  UniqueFd openFarEnd() const;

  UniqueFd controllerEnd;
  std::string farEndPath;
};
