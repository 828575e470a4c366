/*
 * Builds pictures of colour codes, saves them as PNGs and reads JUnit reports, leaving the image
 * and XML formats to Python scripts run in a child process. A canvas goes through the palette into
 * RGB pixels, which reach Python in a raw file beside the target; a report comes back as
 * tab-separated lines on standard output and is split into fields here. Both paths share one
 * runner, which turns the exit status into success or failure.
 */
#include "screen_check_files.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "stream/palette.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

// Arguments after the script text reach it from sys.argv[1] on. A child that has not finished
// within 60 seconds counts as failed, and both outputs are filled on failure too.
bool runPython(const std::string& script, const std::vector<std::string>& arguments, std::string* output = nullptr,
               std::string* error = nullptr) {
  std::vector<std::string> all = {"-c", script};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ChildProcess python("/usr/bin/python3", {}, all);
  const auto status = python.waitForExit(60s);
  if (output) *output = python.standardOutput();
  if (error) *error = python.standardError();
  return status == 0;
}

}  // namespace

CodeCanvas canvasOf(std::uint8_t code) {
  return CodeCanvas(static_cast<std::size_t>(canvasWidth * canvasHeight), code);
}

// The canvas is taken by value, so the caller's stays as it was. Nothing is clipped: the block
// must lie inside the canvas.
CodeCanvas withBlock(CodeCanvas canvas, const PictureRect& block, std::uint8_t code) {
  for (int y = block.y; y < block.y + block.height; ++y)
    for (int x = block.x; x < block.x + block.width; ++x)
      canvas[static_cast<std::size_t>(y) * canvasWidth + static_cast<std::size_t>(x)] = code;
  return canvas;
}

// Rows are canvasWidth apart whatever `width` is: with a width of 100, the second row still starts
// at code 320, not 100.
std::vector<std::uint32_t> coloursOf(const CodeCanvas& canvas, int width, int height) {
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      colours.push_back(FramePalette[canvas[static_cast<std::size_t>(y) * canvasWidth + static_cast<std::size_t>(x)]]);
  return colours;
}

bool writeRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width, int height) {
  std::string rgb;
  // Each cast keeps the low eight bits, so 0x112233 becomes the bytes 11 22 33.
  for (const std::uint32_t pixel : pixels)
    rgb += {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
  const std::string rawPath = path + ".rgb";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // Python opens it.
  std::ofstream(rawPath, std::ios::binary) << rgb;
  const bool written = runPython(
      "import sys\nfrom PIL import Image\n"
      "Image.frombytes('RGB', (int(sys.argv[2]), int(sys.argv[3])), open(sys.argv[1], "
      "'rb').read()).save(sys.argv[4])\n",
      {rawPath, std::to_string(width), std::to_string(height), path});
  std::remove(rawPath.c_str());
  return written;
}

bool writeReference(const std::string& path, const CodeCanvas& canvas, int width, int height) {
  return writeRgbPng(path, coloursOf(canvas, width, height), width, height);
}

JunitReport readJunitReport(const std::string& path) {
  // One line a test case, fields apart by a tab; the failure's text with its newlines as "\n".
  const std::string script = R"(import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
suites = [root] if root.tag == 'testsuite' else root.findall('testsuite')
assert len(suites) == 1, 'not one test suite'
suite = suites[0]
print('tests=%s failures=%s skipped=%s' % (suite.get('tests'), suite.get('failures'), suite.get('skipped')))
for case in suite.findall('testcase'):
    failure, skipped = case.find('failure'), case.find('skipped')
    outcome = 'failure' if failure is not None else 'skipped' if skipped is not None else 'passed'
    message = failure.get('message') if failure is not None else ''
    details = (failure.text or '') if failure is not None else ''
    print('\t'.join([case.get('name'), case.get('time'), outcome, message, details.replace('\n', '\\n')]))
)";
  JunitReport report;
  std::string output;
  // On failure `read` stays false and `error` holds what Python wrote to standard error.
  if (!runPython(script, {path}, &output, &report.error)) return report;
  std::istringstream lines(output);
  std::getline(lines, report.suiteCounts);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // A passed case ends in a tab with nothing after it, and getline yields no field for that, so
    // only four are found. Padding to five makes the indexing below valid.
    fields.resize(5);
    std::string details;
    for (std::size_t at = 0; at < fields[4].size(); ++at) {
      // Undoes the script's escaping: backslash and n become one newline, and the extra step skips
      // the n.
      if (fields[4].compare(at, 2, "\\n") == 0) {
        details += '\n';
        ++at;
      } else {
        details += fields[4][at];
      }
    }
    report.cases.push_back({fields[0], std::stod(fields[1]), fields[2], fields[3], details});
  }
  report.read = true;
  return report;
}
