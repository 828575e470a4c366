// What both stream benchmarks share: a stream of full frames, its memcpy (the limit a decoder is
// measured against) and the decoding loops, a byte at a time and in runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/frame_bytes.h"
#include "stream/screen_stream.h"

inline constexpr unsigned framesPerStream = 8;
// 115,200 baud, 8 data bits with a start and a stop bit.
inline constexpr double lineBytesPerSecond = 115200.0 / 10;

inline const std::vector<std::uint8_t>& frameStream() {
  static const std::vector<std::uint8_t> stream = [] {
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < framesPerStream; ++i) {
      const std::vector<std::uint8_t> frame = fullFrame(i);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
  }();
  return stream;
}

inline void decodeStream(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = frameStream();
  for (auto _ : state) {
    for (std::uint8_t b : stream) decodeByte(b);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// As the viewer's link hands a flood over: in runs of one 4 KiB read each.
inline void decodeStreamInRuns(benchmark::State& state) {
  constexpr std::size_t run = 4096;
  const std::vector<std::uint8_t>& stream = frameStream();
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += run)
      decodeBytes(stream.data() + at, std::min(run, stream.size() - at));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

inline void copyStream(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = frameStream();
  std::vector<std::uint8_t> target(stream.size());
  for (auto _ : state) {
    std::memcpy(target.data(), stream.data(), stream.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

inline double megabytes(double bytes) { return bytes / 1e6; }
