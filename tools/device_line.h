// The simulator's end of the serial line: a port it opened or a pseudo-terminal it made.
#pragma once

#include <string_view>

#include "tools/stop_signals.h"

class DeviceLine {
 public:
  virtual ~DeviceLine() = default;

  virtual int fd() const = 0;
  virtual std::string_view name() const = 0;

  // Whether a hang-up means a reader went away and another may come (a pseudo-terminal), or
  // that the line itself is gone (a port).
  virtual bool readersComeAndGo() const = 0;
  // A port's far end cannot be seen, so it always counts as having a reader.
  virtual bool hasReader() const = 0;
  // After a reader hung up: throws away what it left unread, so the next one starts clean.
  virtual void dropUnread() = 0;
  // Before closing: gives the reader the chance to take the last bytes.
  virtual void drain(StopSignals& signals) = 0;
};
