// The Windows program as a Windows user meets it: a GUI program that answers in the console it is
// started from, its icon, version and manifest as Windows' own tools read them, its size on a
// scaled screen, the installer and uninstaller, and its captures when started from the desktop.
// Resources are read with MinGW's windres and icoutils; the manifest with Python's XML parser.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "picture_files.h"
#include "screen_text.h"
#include "tests/support/linux/device_line.h"
#include "tests/support/window_captions.h"
#include "tools/wire_frame.h"
#include "window_test_fixture.h"
#include "wine_viewer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A program of this machine, run to its end; its standard output, or a failure.
std::string outputOf(const std::string& program, const std::vector<std::string>& arguments) {
  ChildProcess child(program, {}, arguments);
  const auto status = child.waitForExit(60s);
  EXPECT_EQ(status, std::optional<int>(0)) << program << ": " << child.standardError();
  return child.standardOutput();
}

// With the test display, as every program of the run: Wine's desktop process, which the first
// program started, keeps the display it was given for all that come after.
std::unique_ptr<ChildProcess> underWine(const std::vector<std::string>& command) {
  std::vector<std::string> arguments{MORQA_WINE_DIR};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return std::make_unique<ChildProcess>(MORQA_WINE_RUN, std::vector<std::string>{}, arguments);
}

// A path of this machine as a Windows program is given it (drive Z: is the root).
std::string windowsPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

fs::path driveC() { return fs::path(MORQA_WINE_DIR) / "prefix" / "drive_c"; }

// C:\... as the prefix's path on this machine.
fs::path onDriveC(std::string windows) {
  if (windows.rfind("C:\\", 0) != 0) return {};
  std::replace(windows.begin(), windows.end(), '\\', '/');
  return driveC() / windows.substr(3);
}

// The prefix's one user folder (the other, Public, is everyone's).
fs::path userFolder() {
  for (const auto& entry : fs::directory_iterator(driveC() / "users"))
    if (entry.is_directory() && entry.path().filename() != "Public") return entry.path();
  return {};
}

std::vector<std::string> windowsLines(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

TEST(WindowsProgram, IsAGuiProgram) {
  const std::string headers = outputOf("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", MORQA_CAPTURE_EXE});
  EXPECT_NE(headers.find("(Windows GUI)"), std::string::npos) << "no GUI subsystem in:\n" << headers.substr(0, 2000);
}

// From cmd, a console program: the GUI program joins its console and the status reaches it.
struct ConsoleCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  bool help;              // standard output is the help
  std::string errorLine;  // standard error, exactly (without CR LF)
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class FromAConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(FromAConsole, PrintsThereAndEndsWithItsStatus) {
  const ConsoleCase& c = GetParam();
  std::vector<std::string> command{"cmd", "/c", windowsPath(MORQA_CAPTURE_EXE)};
  command.insert(command.end(), c.arguments.begin(), c.arguments.end());
  const auto cmd = underWine(command);
  ASSERT_EQ(cmd->waitForExit(60s), std::optional<int>(c.status)) << cmd->standardError();
  const std::string output = cmd->standardOutput();
  if (c.help) {
    EXPECT_EQ(output.rfind("Usage: morqa-capture [OPTION]...\r\n", 0), 0u) << output;
    for (const char* option : {"--port N|PATH", "--zoom N", "--capture-dir DIR", "--no-reconnect"})
      EXPECT_NE(output.find(option), std::string::npos) << option;
    // Windows words for stopping a program, not Linux signals.
    EXPECT_NE(output.find("Ctrl+C"), std::string::npos) << output;
    EXPECT_NE(output.find("closed"), std::string::npos) << output;
    EXPECT_EQ(output.find("SIGINT"), std::string::npos) << output;
    EXPECT_EQ(output.find("SIGTERM"), std::string::npos) << output;
  } else {
    EXPECT_EQ(output, "");
  }
  EXPECT_EQ(cmd->standardError(), c.errorLine.empty() ? "" : c.errorLine + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromAConsole,
    ::testing::Values(ConsoleCase{"Help", {"--help"}, 0, true, ""}, ConsoleCase{"SlashQuestion", {"/?"}, 0, true, ""},
                      ConsoleCase{"DashH", {"-h"}, 0, true, ""},
                      ConsoleCase{"BadOption",
                                  {"--colour=red"},
                                  2,
                                  false,
                                  "morqa-capture: unknown option '--colour' (see morqa-capture --help)"},
                      ConsoleCase{"BadPort",
                                  {"--port", "9"},
                                  2,
                                  false,
                                  "morqa-capture: --port takes a key number from 1 to 8 or a device path, not '9' "
                                  "(see morqa-capture --help)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsResources, IconGroupHoldsTheFourSizes) {
  TempDir folder;
  const std::string icon = folder / "icon.ico";
  outputOf("/usr/bin/wrestool", {"-x", "--type=14", "-o", icon, MORQA_CAPTURE_EXE});
  const std::string listing = outputOf("/usr/bin/icotool", {"-l", icon});
  std::set<std::string> sizes;
  const std::regex entry(R"(--width=(\d+) --height=(\d+) --bit-depth=32)");
  for (std::sregex_iterator it(listing.begin(), listing.end(), entry), end; it != end; ++it) {
    EXPECT_EQ((*it)[1], (*it)[2]) << "not square";
    sizes.insert((*it)[1]);
  }
  EXPECT_EQ(sizes, (std::set<std::string>{"16", "32", "48", "256"})) << listing;
}

TEST(WindowsResources, VersionIsTheProjectsAndNamesTheProgram) {
  const std::string resources = outputOf("/usr/bin/x86_64-w64-mingw32-windres", {"-i", MORQA_CAPTURE_EXE, "-O", "rc"});
  std::string numbers = MORQA_VERSION;
  std::replace(numbers.begin(), numbers.end(), '.', ',');
  numbers = std::regex_replace(numbers, std::regex(","), ", ");
  EXPECT_NE(resources.find(" FILEVERSION " + numbers + ", 0\n"), std::string::npos) << resources.substr(0, 400);
  for (const char* name : {"FileVersion", "ProductVersion"})
    EXPECT_NE(resources.find(std::string("VALUE \"") + name + "\", \"" MORQA_VERSION "\""), std::string::npos) << name;
  EXPECT_NE(resources.find("VALUE \"FileDescription\", \"Morqa Screen Capture\""), std::string::npos);
}

TEST(WindowsResources, ManifestDeclaresDpiAwareness) {
  TempDir folder;
  const std::string manifest = folder / "manifest.xml";
  outputOf("/usr/bin/wrestool", {"-x", "--raw", "--type=24", "-o", manifest, MORQA_CAPTURE_EXE});
  const std::string read = outputOf("/usr/bin/python3", {"-c", R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for element in root.iter():
    tag = element.tag.split('}')[-1]
    if tag in ('dpiAware', 'dpiAwareness', 'requestedExecutionLevel'):
        print(tag, (element.text or element.get('level')).strip())
)",
                                                         manifest});
  EXPECT_NE(read.find("dpiAware true\n"), std::string::npos) << read;
  EXPECT_NE(read.find("dpiAwareness system\n"), std::string::npos) << read;
  EXPECT_NE(read.find("requestedExecutionLevel asInvoker\n"), std::string::npos) << read;
}

// Wine's scale is its LogPixels setting, read by each program as it starts.
class ScaledScreen : public WineViewerTest {
 protected:
  void setLogPixels(int dpi) {
    const auto reg = underWine({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                                "/d", std::to_string(dpi), "/f"});
    ASSERT_EQ(reg->waitForExit(60s), std::optional<int>(0)) << reg->standardError();
  }
  void TearDown() override {
    if (process) {
      press("Escape");
      process->waitForExit(20s);
    }
    underWine({"reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"})->waitForExit(60s);
  }
  // The window's client area: its picture less the frame Wine draws, as wide on the left, the
  // right and the bottom, with the caption bar on top.
  std::pair<int, int> clientSize(const Screenshot& shot, int zoom) {
    const int border = (shot.width - 320 * zoom) / 2;
    return {shot.width - 2 * border, 240 * zoom};
  }
};

struct ScaleCase {
  const char* name;
  int dpi;
  std::vector<std::string> arguments;
  int zoom;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaledScreenTest : public ScaledScreen, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaledScreenTest, OpensAtTheNearestWholeZoom) {
  const ScaleCase& c = GetParam();
  setLogPixels(c.dpi);
  start(c.arguments);
  const auto shot = screenshotOf(window);
  ASSERT_TRUE(shot);
  std::cout << c.dpi << " dpi: window with its frame " << shot->width << " x " << shot->height << "\n";
  // The frame is a few pixels on each side at any scale: the width tells the zoom.
  EXPECT_GE(shot->width, 320 * c.zoom);
  EXPECT_LT(shot->width, 320 * c.zoom + 40) << "wider than zoom " << c.zoom;
  EXPECT_GE(shot->height, 240 * c.zoom);
  EXPECT_LT(shot->height, 240 * c.zoom + 80) << "taller than zoom " << c.zoom;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledScreenTest,
                         ::testing::Values(ScaleCase{"Unscaled", 96, {}, 1}, ScaleCase{"Double", 192, {}, 2},
                                           ScaleCase{"OneAndAHalfRoundsUp", 144, {}, 2},
                                           ScaleCase{"OneAndAQuarterRoundsDown", 120, {}, 1},
                                           ScaleCase{"ZoomGivenWins", 192, {"--zoom", "1"}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file and folder under `root`, relative to it.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) names.insert(fs::relative(entry.path(), root));
  return names;
}

// The zip's files, as the installer must put them in place.
std::set<std::string> zipContents() {
  const std::string listing = outputOf("/usr/bin/unzip", {"-Z1", MORQA_ZIP});
  std::set<std::string> names;
  for (const std::string& line : linesOf(listing)) {
    const std::size_t slash = line.find('/');
    std::string inside = line.substr(slash + 1);
    if (!inside.empty() && inside.back() == '/') inside.pop_back();
    if (!inside.empty()) names.insert(inside);
  }
  return names;
}

std::string uninstallEntry() {
  const auto reg =
      underWine({"reg", "query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MorqaScreenCapture"});
  const auto status = reg->waitForExit(60s);
  return status == std::optional<int>(0) ? reg->standardOutput() : std::string();
}

class Installer : public WineViewerTest {
 protected:
  fs::path installed() { return userFolder() / "AppData/Local/Programs" / productName; }
  fs::path shortcut() {
    return userFolder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" / (productName + ".lnk");
  }
  // What the user's own folders and the program's places hold, apart from Wine's scratch space.
  std::set<std::string> userFiles() {
    std::set<std::string> names;
    for (const std::string& name : treeOf(userFolder()))
      if (name.rfind("Temp", 0) != 0 && name.rfind("AppData/Local/Temp", 0) != 0) names.insert(name);
    return names;
  }
};

TEST_F(Installer, SilentInstallPutsEverythingInPlaceAndTheUninstallerTakesExactlyThatAway) {
  ASSERT_TRUE(fs::exists(MORQA_INSTALLER)) << MORQA_INSTALLER << " is missing: make windows builds it";
  ASSERT_FALSE(fs::exists(installed())) << "installed already: a test before this one left it";
  const std::set<std::string> before = userFiles();

  const auto setup = underWine({MORQA_INSTALLER, "/S"});
  ASSERT_EQ(setup->waitForExit(120s), std::optional<int>(0)) << setup->standardError();
  std::set<std::string> expected = zipContents();
  expected.insert("uninstall.exe");
  EXPECT_EQ(treeOf(installed()), expected);
  EXPECT_TRUE(fs::is_regular_file(shortcut())) << shortcut();
  const std::string entry = uninstallEntry();
  const std::string where =
      "C:\\users\\" + userFolder().filename().string() + "\\AppData\\Local\\Programs\\" + productName;
  for (const std::string& value :
       {"DisplayName    REG_SZ    " + productName, std::string("DisplayVersion    REG_SZ    " MORQA_VERSION),
        "UninstallString    REG_SZ    \"" + where + "\\uninstall.exe\"",
        "QuietUninstallString    REG_SZ    \"" + where + "\\uninstall.exe\" /S"})
    EXPECT_NE(entry.find(value), std::string::npos) << value << " is not in:\n" << entry;

  {
    // The installed copy is a whole program: its window, its port.
    DeviceSide device;
    WinePort port{1, terminalPathOf(device)};
    startProgram(installed() / "morqa-capture.exe");
    ASSERT_FALSE(HasFatalFailure());
    press("1");
    EXPECT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
    EXPECT_TRUE(waitUntilOpened(device, 10s));
    ASSERT_TRUE(device.send(wireFrame(2, 1, {3, 4})));
    press("Escape");
    expectExitStatus(0);
  }

  // The uninstaller runs a copy of itself from the temporary folder and returns at once.
  const auto uninstall = underWine({installed() / "uninstall.exe", "/S"});
  ASSERT_EQ(uninstall->waitForExit(120s), std::optional<int>(0)) << uninstall->standardError();
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (fs::exists(installed()) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(installed())) << "left behind: " << ::testing::PrintToString(treeOf(installed()));
  EXPECT_FALSE(fs::exists(shortcut()));
  EXPECT_EQ(uninstallEntry(), "") << "the Add/Remove Programs entry is still there";
  EXPECT_EQ(userFiles(), before);
}

TEST_F(Installer, UninstallerKeepsAFileTheUserPutThere) {
  const auto setup = underWine({MORQA_INSTALLER, "/S"});
  ASSERT_EQ(setup->waitForExit(120s), std::optional<int>(0)) << setup->standardError();
  const fs::path mine = installed() / "licences" / "notes.txt";
  { std::ofstream(mine) << "mine\n"; }
  const auto uninstall = underWine({installed() / "uninstall.exe", "/S"});
  ASSERT_EQ(uninstall->waitForExit(120s), std::optional<int>(0));
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (fs::exists(installed() / "morqa-capture.exe") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(treeOf(installed()), (std::set<std::string>{"licences", "licences/notes.txt"}));
  fs::remove_all(installed());
}

// Started as Explorer starts it: no console to join (Wine started from this machine gives it none).
class FromTheDesktop : public WineViewerTest {
 protected:
  void SetUp() override {
    WineViewerTest::SetUp();
    pictures = userFolder() / "Pictures" / productName;
    fs::remove_all(pictures);
  }
  void TearDown() override { fs::remove_all(pictures); }
  fs::path pictures;
};

TEST_F(FromTheDesktop, ScreenshotGoesIntoPicturesFolderMadeForItAndItsWholePathIsPrintedTheWindowsWay) {
  DeviceSide device;
  WinePort port{1, terminalPathOf(device)};
  start({"--port", "1"});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  ASSERT_TRUE(waitUntilOpened(device, 10s));
  EXPECT_FALSE(fs::exists(pictures)) << "made before any capture needed it";
  ASSERT_TRUE(device.send(wireFrame(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})));
  std::this_thread::sleep_for(1s);
  const std::size_t before = windowsLines(process->standardOutput()).size();

  press("s");
  std::string line;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    const auto lines = windowsLines(process->standardOutput());
    if (lines.size() > before && process->standardOutput().back() == '\n') {
      line = lines[before];
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  const std::string expectedStart =
      "C:\\users\\" + userFolder().filename().string() + "\\Pictures\\" + productName + "\\morqa-";
  EXPECT_EQ(line.rfind(expectedStart, 0), 0u) << line;
  EXPECT_EQ(line.find('/'), std::string::npos) << line;
  ASSERT_TRUE(line.ends_with(".png")) << line;
  std::string error;
  const auto decoded = decodePictures(onDriveC(line), error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ((*decoded)[0].width, 320);
  EXPECT_EQ(namesIn(pictures).size(), 1u);

  press("Escape");
  expectExitStatus(0);
  EXPECT_EQ(process->standardError(), "");
}

}  // namespace

namespace {

// From a console the current folder is where captures go, as on Linux, by its whole path.
TEST_F(FromTheDesktop, FromAConsoleTheScreenshotGoesIntoTheCurrentFolderByItsWholePath) {
  TempDir current;
  DeviceSide device;
  WinePort port{1, terminalPathOf(device)};
  startFromConsole({"--port", "1"}, current.path());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(captionOnceItIs(connectedCaption), connectedCaption);
  ASSERT_TRUE(waitUntilOpened(device, 10s));
  ASSERT_TRUE(device.send(wireFrame(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})));
  std::this_thread::sleep_for(1s);
  const std::size_t before = windowsLines(process->standardOutput()).size();

  press("s");
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (windowsLines(process->standardOutput()).size() <= before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  const auto lines = windowsLines(process->standardOutput());
  ASSERT_GT(lines.size(), before) << process->standardOutput();
  EXPECT_EQ(lines[before].rfind(windowsPath(current.path()) + "\\morqa-", 0), 0u) << lines[before];
  EXPECT_EQ(namesIn(current.path()).size(), 1u);
  EXPECT_FALSE(fs::exists(pictures));

  press("Escape");
  EXPECT_EQ(process->waitForExit(20s), std::optional<int>(0)) << process->standardError();
}

}  // namespace

namespace {

// Ports as Device Manager lists them: a Ports-class device with its friendly name, made through
// SetupAPI by a Windows program of the build for as long as the test runs.
class DeviceManagerPorts : public WineViewerTest {
 protected:
  std::string add(const std::vector<std::string>& what) {
    std::vector<std::string> command{MORQA_PORT_DEVICE_ENTRY, "add"};
    command.insert(command.end(), what.begin(), what.end());
    const auto entry = underWine(command);
    EXPECT_EQ(entry->waitForExit(60s), std::optional<int>(0)) << entry->standardError();
    const auto lines = windowsLines(entry->standardOutput());
    if (lines.size() != 1) return "";
    made.push_back(what.size() > 2 ? std::vector<std::string>{lines[0], what[2]} : std::vector<std::string>{lines[0]});
    return lines[0];
  }
  void TearDown() override {
    if (process) {
      press("Escape");
      process->waitForExit(20s);
    }
    for (const auto& entry : made) {
      std::vector<std::string> command{MORQA_PORT_DEVICE_ENTRY, "remove"};
      command.insert(command.end(), entry.begin(), entry.end());
      const auto removal = underWine(command);
      EXPECT_EQ(removal->waitForExit(60s), std::optional<int>(0)) << removal->standardError();
    }
  }
  std::vector<std::vector<std::string>> made;
};

TEST_F(DeviceManagerPorts, PortMapNamesThemAsDeviceManagerDoesAndGivesTheOptionForThoseAboveTheKeys) {
  ASSERT_NE(add({"COM3", "USB Serial Port (COM3)"}), "");
  // Above the keys' ports: its driver lists it in SERIALCOMM as well.
  ASSERT_NE(add({"COM12", "USB Serial Device (COM12)", "\\Device\\VCP9"}), "");
  start();
  ASSERT_FALSE(HasFatalFailure());
  const auto until = std::chrono::steady_clock::now() + 20s;
  // The line speed first, then a line a port.
  while (windowsLines(process->standardOutput()).size() < 10 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  const auto lines = windowsLines(process->standardOutput());
  ASSERT_EQ(lines.size(), 10u) << process->standardOutput();
  EXPECT_EQ(lines[0], "ports open at 115200 baud 8N1");
  for (int key = 1; key <= 8; ++key) {
    const std::string port = "COM" + std::to_string(key);
    // The prefix's other ports have no device entry: their kernel device names them.
    const std::string named = key == 3 ? "USB Serial Port" : "\\Device\\Serial" + std::to_string(key - 1);
    EXPECT_EQ(lines[key], "key " + std::to_string(key) + ": " + port + " = " + named);
  }
  EXPECT_EQ(lines[9], "--port COM12: COM12 = USB Serial Device");
}

// The window's text: the start hint names the ports as Device Manager does, and a port that comes
// while the viewer runs is listed with no key pressed.
class DeviceManagerPortsOnScreen : public DeviceManagerPorts {
 protected:
  // The words in the window once they hold `words`, or the last ones read.
  std::string textOnceItHas(const std::string& words, std::chrono::milliseconds limit) {
    std::string text;
    waitForScreenshot(
        window, [&](const Screenshot& shot) { return readAs(text = textIn(shot), words); }, limit);
    return text;
  }
};

TEST_F(DeviceManagerPortsOnScreen, HintNamesThePortsAsDeviceManagerDoes) {
  ASSERT_NE(add({"COM3", "USB Serial Port (COM3)"}), "");
  onScreenText = true;
  start({"--zoom", "3"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string text = textOnceItHas("h for help", 20s);
  EXPECT_TRUE(readAs(text, "3 COM3 USB Serial Port")) << text;
}

TEST_F(DeviceManagerPortsOnScreen, PortAddedToTheSerialMapWhileRunningIsListedWithinTwoSeconds) {
  onScreenText = true;
  start({"--zoom", "3"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = textOnceItHas("h for help", 20s);
  ASSERT_TRUE(readAs(before, "h for help")) << before;
  EXPECT_FALSE(readAs(before, "COM12")) << before;
  // Nothing else changes in the window while the hint waits for a key.
  const auto unchanged = screenshotOf(window);
  ASSERT_TRUE(unchanged);
  // Made by a Windows program of its own, which takes its time to start under Wine: the two
  // seconds count from its end.
  ASSERT_NE(add({"COM12", "USB Serial Device (COM12)", "\\Device\\VCP9"}), "");
  const auto changed = [&](const Screenshot& shot) { return shot.pixels != unchanged->pixels; };
  const auto shot = waitForScreenshot(window, changed, 2s);
  ASSERT_TRUE(shot && shot->pixels != unchanged->pixels) << "the window did not change within 2 s";
  const std::string after = textIn(*shot);
  EXPECT_TRUE(readAs(after, "--port COM12 COM12 USB Serial Device")) << after;
}

}  // namespace
