#include "viewer/connection/line_statistics.h"

#include "text/number_text.h"

namespace {

// The exact count always; a rounded size beside it once it is long enough to need one.
std::string sizeText(std::uint64_t bytes) {
  const std::string rounded = roundedSize(bytes);
  return std::to_string(bytes) + " bytes" + (rounded.empty() ? "" : " (" + rounded + ")");
}

// A slow device still shows a figure other than 0.
std::string rateText(double kilobytesPerSecond) {
  return kilobytesPerSecond >= 100 ? formatted("%.0f kB/s", kilobytesPerSecond)
                                   : rateFigure(kilobytesPerSecond) + " kB/s";
}

}  // namespace

std::string lineStatisticsText(const std::string& portName, const LineTotals& totals, double seconds,
                               std::uint32_t baudRate) {
  const double framesPerSecond = seconds > 0 ? totals.frames / seconds : 0;
  const double kilobytesPerSecond = seconds > 0 ? totals.bytes / bytesPerKilobyte / seconds : 0;
  return portName + ": " + std::to_string(totals.frames) + (totals.frames == 1 ? " frame, " : " frames, ") +
         std::to_string(totals.framesNotWhole) + " not whole, " + sizeText(totals.bytes) + " in " +
         formatted("%.1f s", seconds) + " (" + rateFigure(framesPerSecond) + " frames/s, " +
         rateText(kilobytesPerSecond) + " at " + std::to_string(baudRate) + " baud)";
}
