// The least any reader of the benchmarks' pseudo-terminal can do: a loop of 4 KiB read() calls
// on its slave side in raw mode, waiting in poll() only when a read finds nothing, while full
// frames flood the line. What it reaches, and the processor time its thread spends per byte, is
// the floor under every figure of a program that reads the same line. Other ways of reading (read
// sizes, where the loop waits, pauses after a read) are measured by the same loop, so that they
// compare with it.
//
//   const PlainReadLoop loop = measurePlainReadLoop(200ms, 1s);
//   loop.bytesPerSecond;  loop.processorSecondsPerByte;
//   measurePlainReadLoop(200ms, 1s, ReadWay{.readSize = 65536});
#pragma once

#include <chrono>
#include <cstddef>

enum class ReadWait { afterEmptyRead, beforeEveryRead, inBlockingRead };

struct ReadWay {
  std::size_t readSize = 4096;
  ReadWait wait = ReadWait::afterEmptyRead;
  int otherDescriptors = 0;                     // eventfds watched beside the line, as a link watches its own
  std::chrono::microseconds pauseAfterRead{0};  // a sleep after each read that brought bytes
  std::chrono::microseconds spinAfterRead{0};   // polling without a wait until bytes are there, at most this long
};

struct PlainReadLoop {
  double bytesPerSecond = 0;
  double processorSecondsPerByte = 0;  // of the reading thread alone, the writer's not included
  double readsPerByte = 0;
  double taskSwitchesPerByte = 0;
};

// On a fresh pseudo-terminal: `warmUp` to get going, then measured over `span`.
PlainReadLoop measurePlainReadLoop(std::chrono::milliseconds warmUp, std::chrono::milliseconds span,
                                   const ReadWay& way = {});
