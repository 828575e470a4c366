// Row 1 without drawing: the decoder built on its own, with a renderFrame that draws nothing.
#include "bench/median_reporter.h"
#include "bench/stream_cases.h"
#include "bench/table_row.h"

// Stands in for the drawing, so that only collecting the codes is measured.
void renderFrame() { benchmark::ClobberMemory(); }

// Defined in bench/empty_byte_handler.cpp, a separate translation unit; a body visible here could
// be inlined, and the loop below would no longer pay for a call per byte.
void ignoreByte(std::uint8_t b);

namespace {

// The function names of the four cases double as the keys main looks up in the reporter, so a case
// renamed here must be renamed there too.
void BM_DecodeWithoutDrawing(benchmark::State& state) { decodeStream(state); }
BENCHMARK(BM_DecodeWithoutDrawing);

void BM_DecodeRunsWithoutDrawing(benchmark::State& state) { decodeStreamInRuns(state); }
BENCHMARK(BM_DecodeRunsWithoutDrawing);

void BM_StreamMemcpy(benchmark::State& state) { copyStream(state); }
BENCHMARK(BM_StreamMemcpy);

// The floor of any decoder called once per byte on this machine.
void BM_EmptyCallPerByte(benchmark::State& state) {
  // Fetched before the timed loop, so that getting the stream is not part of an iteration.
  const std::vector<std::uint8_t>& stream = frameStream();
  for (auto _ : state) {
    for (std::uint8_t b : stream) ignoreByte(b);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EmptyCallPerByte);

}  // namespace

int main(int argc, char** argv) {
  MedianReporter reporter;
  // Must come before the lookups below: the medians are stored while the cases run, and a case
  // left out by a command-line filter reads as 0 seconds, which makes its rate infinite.
  runWithMedians(argc, argv, reporter);

  const double streamBytes = static_cast<double>(frameStream().size());
  const double decodeRate = streamBytes / reporter.seconds("BM_DecodeWithoutDrawing");
  const double runsRate = streamBytes / reporter.seconds("BM_DecodeRunsWithoutDrawing");
  const double copyRate = streamBytes / reporter.seconds("BM_StreamMemcpy");
  const double emptyCallRate = streamBytes / reporter.seconds("BM_EmptyCallPerByte");
  // 1e9 over bytes per second gives nanoseconds per byte: 5e8 bytes/s is 2 ns. The last two
  // columns, target and verdict, stay "-".
  printRow("1b decodeBytes alone, full frames in 4 KiB runs",
           formatted("%.0f MB/s", megabytes(runsRate)) + formatted(" = %.2f ns/byte", 1e9 / runsRate),
           formatted("memcpy %.0f MB/s", megabytes(copyRate)), formatted("%.3f", runsRate / copyRate), "-", "-");
  printRow("1e decodeByte alone, full frames",
           formatted("%.0f MB/s", megabytes(decodeRate)) + formatted(" = %.2f ns/byte", 1e9 / decodeRate) +
               formatted(" (%.0fx a 115200-baud line)", decodeRate / lineBytesPerSecond),
           formatted("memcpy %.0f MB/s", megabytes(copyRate)), formatted("%.3f", decodeRate / copyRate), "-", "-");
  printRow("1c empty out-of-line call per byte (floor)",
           formatted("%.0f MB/s", megabytes(emptyCallRate)) + formatted(" = %.2f ns/byte", 1e9 / emptyCallRate),
           formatted("memcpy %.0f MB/s", megabytes(copyRate)), formatted("%.3f", emptyCallRate / copyRate), "-", "-");
  return 0;
}
