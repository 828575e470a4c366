// The keyboard's port commands, the one serial link the viewer owns, and what follows when its
// device goes away by itself: the connection's statistics line, and, unless turned off, a wait
// for the device to come back under the same name, after which the viewer connects again by
// itself, to that device only (reconnect_rule.h). One owner holds the link and the connection;
// what the rest of the program does as the link opens, reads and closes (the caption, the line's
// saving, a wake of the main thread) it is told through the listeners the program sets. Main
// thread only; the link's worker only calls the listeners and sets a flag, and the main thread
// then joins it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the program does as a connection opens, reads and closes; set before the first one. All
// three run on the link's worker, where no SDL call may be made.
struct ConnectionListeners {
  void (*opened)() = nullptr;
  // Every run of bytes the link reads, before it is decoded.
  void (*bytes)(const std::uint8_t* bytes, std::size_t count) = nullptr;
  // Before the end is noted; the owner then wakes the main thread, which calls attendToLink.
  void (*closed)() = nullptr;
};
void setConnectionListeners(const ConnectionListeners& listeners);

// Opens the port key COM<port> (link/port_keys.h; above the last key counts as the last), first ending any link there
// is (and any wait for a device), so that two workers never feed the decoder at once. A port that cannot be opened
// leaves the caption as it is and says why in one line on standard error.
void connectPort(int port);

// Opens the port key name "COM<n>" or a device path, the same way; false when it cannot be opened.
bool connectPortNamed(const std::string& name);

// Stops the link, waits for its worker to end and releases it, and ends any wait for a device;
// nothing when there is neither. A connection that ran prints its statistics line.
void disconnectPort();

// The speed every port is opened at from now on (115,200 baud until set), and the one in use.
void setLineRate(std::uint32_t baud);
std::uint32_t lineRate();

// On by default. Off, a link whose device has gone stays as it is until the next command.
void setAutomaticReconnect(bool on);

// After each wake of the main thread: deals with a link that ended by itself and with a sign that
// the awaited device is back.
void attendToLink();

// The statistics line of the running connection on standard output; false, with nothing said,
// when none runs.
bool printLineStatistics();

// Whether a link's worker runs (a port opened and not yet closed or gone).
bool connectionRunning();

// The name the current (or last) connection was opened by: "COM<n>" or a device path.
const std::string& connectionPortName();
