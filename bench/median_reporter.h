// Runs the registered Google Benchmark cases with several repetitions and keeps, per case, the
// median time of one iteration, while the usual console report goes to standard error.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        secondsPerIteration[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  // Median seconds per iteration of the named case (its function name), 0 when it did not run.
  double seconds(const std::string& name) const {
    const auto found = secondsPerIteration.find(name);
    return found == secondsPerIteration.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> secondsPerIteration;
};

// Runs every case `repetitions` times (more are taken from the command line) and returns the
// medians.
inline void runWithMedians(int argc, char** argv, MedianReporter& reporter) {
  std::vector<char*> arguments(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=7";
  static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  arguments.insert(arguments.begin() + 1, {repetitions, aggregatesOnly});
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
