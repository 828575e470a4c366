// A serial port named on the command line, driven as the device drives its line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/device_line.h"
#include "tools/unique_fd.h"

class SerialPortLine final : public DeviceLine {
 public:
  struct Opened {
    std::unique_ptr<SerialPortLine> line;
    std::string error;  // one line, naming the path
  };
  static Opened open(const std::string& path, std::uint32_t baud);

  int fd() const override { return port.get(); }
  std::string_view name() const override { return portPath; }
  bool readersComeAndGo() const override { return false; }
  bool hasReader() const override { return true; }
  void dropUnread() override {}
  void drain(StopSignals& signals) override;

 private:
  SerialPortLine(UniqueFd fd, std::string path) : port(std::move(fd)), portPath(std::move(path)) {}

  UniqueFd port;
  std::string portPath;
};
