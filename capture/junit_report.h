// A JUnit XML report, the form CI servers read: one test suite of test cases, each with its
// time, a failure carrying its message and details, or skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct JunitCase {
  enum class Outcome { Passed, Failed, Skipped };
  std::string name;
  double seconds = 0;
  Outcome outcome = Outcome::Passed;
  std::string message;  // a failure's one line
  std::string details;  // a failure's body
};

std::string junitReport(std::string_view suite, const std::vector<JunitCase>& cases);
