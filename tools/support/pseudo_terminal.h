// The one pseudo-terminal that plays a device for the tests, the benchmarks and the simulator's
// helpers: the caller holds the master, the program under test opens the slave by its path as it
// would a serial port. The master is non-blocking, so that a writer waiting for room on a full
// line can give up or be stopped.
//
//   PseudoTerminal device(PseudoTerminal::Unheld::hangsUp);  // throws when none can be had
//   device.slavePath();                 // "/dev/pts/N"
//   device.send(bytes, patience);       // everything, or false once the line stays full or is gone
//   device.waitUntilOpened(limit);      // someone holds the slave
//   device.close();                     // the cable is out: the slave's holder sees a hang-up
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PseudoTerminal {
 public:
  // Until the program opens the slave: either the master shows a hang-up (the slave was opened
  // and closed here), so a test can watch who holds it and a writer into a full line gives up;
  // or the line only fills (the slave was never opened), so a flood started first waits for its
  // reader.
  enum class Unheld { hangsUp, fills };
  // The line's settings until the program sets its own: raw, so the bytes pass untouched, or as
  // the kernel makes them, for tests of what the program sets.
  enum class Settings { raw, kernelDefault };

  explicit PseudoTerminal(Unheld unheld = Unheld::fills, Settings settings = Settings::raw);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return path; }
  // -1 once closed.
  int masterFd() const { return master; }

  // Writes all `size` bytes, waiting at most `patience` at a time whenever the line is full; false
  // when it stays full, the master is closed, nobody holds the slave of a full line, or `stop` is
  // set. What was written stays written.
  bool send(const std::uint8_t* data, std::size_t size, std::chrono::milliseconds patience,
            const std::atomic<bool>* stop = nullptr);
  bool send(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds patience,
            const std::atomic<bool>* stop = nullptr) {
    return send(bytes.data(), bytes.size(), patience, stop);
  }

  // Whether anyone has the slave open: the master reports a hang-up while nobody does.
  bool waitUntilOpened(std::chrono::milliseconds limit) const;
  bool waitUntilHungUp(std::chrono::milliseconds limit) const;

  // The line settings, which the two ends share: what the slave's holder asked for. Nothing once
  // closed or when they cannot be read.
  std::optional<termios> line() const;
  bool setLine(const termios& settings);

  void close();
  // Gives the master to the caller, who closes it; this object then holds nothing.
  int release();

 private:
  int master = -1;
  std::string path;
};

// The same questions asked of a master that was released to another holder.
bool waitForSlaveState(int master, bool hungUp, std::chrono::milliseconds limit);
std::optional<termios> lineOfMaster(int master);
bool setLineOfMaster(int master, const termios& settings);
