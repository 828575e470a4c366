// Everything the link asks of a line, and the fixed settings it asks every port for, built from
// what open() was given. The platform layers (link/platform.h) express them each its own way.
#pragma once

#include <cstdint>

namespace linkos {

// How a modem line (DTR or RTS) is driven while the port is open.
enum class LineControl : std::uint8_t {
  Off = 0,        // held low
  On = 1,         // held high
  Handshake = 2,  // driven by the system for flow control
  Toggle = 3,     // RTS only: high while sending
};

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };

// Everything the link asks of a line, in words that mean the same on every system; each platform
// layer expresses them its own way and refuses what it cannot express.
struct LineSettings {
  std::uint32_t baudRate = 0;
  std::uint8_t byteSize = 0;
  Parity parity = Parity::None;
  bool parityChecked = false;  // received bytes with a parity error are flagged
  StopBits stopBits = StopBits::One;
  bool binary = false;  // no end-of-file character: every byte is data
  bool ctsOutputFlow = false;
  bool dsrOutputFlow = false;
  bool dsrGatesInput = false;  // bytes are dropped while DSR is low
  LineControl dtr = LineControl::Off;
  LineControl rts = LineControl::Off;
  bool xonXoffOutput = false;
  bool xonXoffInput = false;
  bool sendWhileInputFull = false;   // keeps sending after XOFF was sent for a full input queue
  bool replaceParityErrors = false;  // by errorChar
  bool discardNulls = false;
  bool abortOnError = false;
  std::uint16_t xonLimit = 0;   // queued bytes below which XON is sent
  std::uint16_t xoffLimit = 0;  // free room below which XOFF is sent
  char xonChar = 0;
  char xoffChar = 0;
  char errorChar = 0;
  char eofChar = 0;
  char eventChar = 0;

  bool operator==(const LineSettings&) const = default;
};

}  // namespace linkos

linkos::LineSettings lineSettingsFor(std::int32_t baudRate, std::int32_t parity, std::uint8_t byteSize);
