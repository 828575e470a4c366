/*
 * Builds the whole report as one string in a single pass over the cases. The cases are collected
 * in a body of their own, because the totals they add up to stand in front of them in the output.
 */
#include "capture/junit_report.h"

#include <cstdio>

namespace {

// Makes text fit for both attributes and element bodies: `a<b` becomes `a&lt;b`. Each input
// character is looked at once, so the ampersands written here are not escaped again.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 has no way to write other control characters: a file name may hold them.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t')
          out += '?';
        else
          out += c;
    }
  }
  return out;
}

// Three decimals, so 0.0004 becomes "0.000".
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::string junitReport(std::string_view suite, const std::vector<JunitCase>& cases) {
  std::size_t failures = 0;
  std::size_t skipped = 0;
  double total = 0;
  std::string body;
  for (const JunitCase& test : cases) {
    total += test.seconds;
    body += "    <testcase classname=\"" + escaped(suite) + "\" name=\"" + escaped(test.name) + "\" time=\"" +
            seconds(test.seconds) + "\"";
    switch (test.outcome) {
      case JunitCase::Outcome::Passed:
        body += "/>\n";
        break;
      case JunitCase::Outcome::Failed:
        ++failures;
        // The message is an attribute and the details are the element's body, so both need
        // escaping.
        body += ">\n      <failure message=\"" + escaped(test.message) + "\" type=\"screen check\">" +
                escaped(test.details) + "</failure>\n    </testcase>\n";
        break;
      case JunitCase::Outcome::Skipped:
        ++skipped;
        body += ">\n      <skipped message=\"" + escaped(test.message) + "\"/>\n    </testcase>\n";
        break;
    }
  }
  // Both enclosing elements carry the same counts, as there is one suite. The time is summed
  // before rounding: two cases of 0.0004 s each show 0.000, but the total shows 0.001.
  const std::string counts = "tests=\"" + std::to_string(cases.size()) + "\" failures=\"" + std::to_string(failures) +
                             "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\" time=\"" + seconds(total) +
                             "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + counts + ">\n  <testsuite name=\"" +
         escaped(suite) + "\" " + counts + ">\n" + body + "  </testsuite>\n</testsuites>\n";
}
