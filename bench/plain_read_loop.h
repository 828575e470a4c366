// The least any reader of the benchmarks' pseudo-terminal can do: a loop of 4 KiB read() calls
// on its slave side in raw mode, waiting in poll() only when a read finds nothing, while full
// frames flood the line. What it reaches, and the processor time its thread spends per byte, is
// the floor under every figure of a program that reads the same line.
//
//   const PlainReadLoop loop = measurePlainReadLoop(200ms, 1s);
//   loop.bytesPerSecond;  loop.processorSecondsPerByte;
#pragma once

#include <chrono>

struct PlainReadLoop {
  double bytesPerSecond = 0;
  double processorSecondsPerByte = 0;  // of the reading thread alone, the writer's not included
};

// On a fresh pseudo-terminal: `warmUp` to get going, then measured over `span`.
PlainReadLoop measurePlainReadLoop(std::chrono::milliseconds warmUp, std::chrono::milliseconds span);
