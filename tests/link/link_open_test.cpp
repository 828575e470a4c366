// Opening a port: the result of each way it can fail, and what a failed open leaves behind.
#include <gtest/gtest.h>

#include "tests/link/link_recorder.h"
#include "tests/link/port_checks.h"
#include "tests/link/scripted_platform.h"
#include "tests/support/device_side.h"

namespace {

using namespace std::chrono_literals;

class OpenTest : public RecordedLinkTest {};

TEST_F(OpenTest, NoNameGivesNoNameAndStartsNothing) {
  ScriptedPlatform platform;
  SerialLink link(platform);
  recorder::install(link);
  // A null name is turned down before the platform is touched, so there is neither a port call nor
  // a thread, yet a reason is still given.
  EXPECT_EQ(link.open(nullptr, 115200, 0, 8), LinkOpenResult::NoName);
  EXPECT_EQ(platform.threadsStarted(), 0);
  EXPECT_TRUE(platform.portCalls().empty());
  EXPECT_FALSE(link.lastFailure().reason.empty());
  EXPECT_EQ(recorder::opened(), 0);
}

TEST_F(OpenTest, NameThatFindsNoDeviceGivesOpenFailed) {
  ScriptedPlatform platform;
  SerialLink link(platform);
  recorder::install(link);
  const std::string name = absentPortName();
  EXPECT_EQ(openAtViewerSettings(link, name), LinkOpenResult::OpenFailed);
  // The link keeps the name it was asked for even though the open failed, so a message can still
  // say which port was meant.
  EXPECT_EQ(link.name(), name);
  EXPECT_EQ(link.lastFailure().device, name);
  // Only a non-zero error is asked for, since the number and its wording depend on the system the
  // test runs on.
  EXPECT_NE(link.lastFailure().systemError, 0);
  EXPECT_FALSE(link.lastFailure().reason.empty());
  EXPECT_EQ(link.bytesWaiting(), 0u);
  EXPECT_EQ(platform.threadsStarted(), 0);
  EXPECT_EQ(recorder::opened(), 0);
}

TEST_F(OpenTest, PortHeldByAnotherOpenIsBusy) {
  // Whether a held port refuses a second open depends on the kind of line the tests run over, so
  // the test is skipped where it does not.
  if (!lineTraits().heldPortRefusesOpen) {
    GTEST_SKIP() << lineTraits().whyHeldPortOpens;
  }
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  SerialLink holder;
  // Only the holder gets the recording handlers; the bytes recorded at the end can therefore have
  // come through no other link.
  recorder::install(holder);
  ASSERT_EQ(openAtViewerSettings(holder, device.portName()), LinkOpenResult::Ok) << holder.lastFailure().reason;

  SerialLink second;
  EXPECT_EQ(openAtViewerSettings(second, device.portName()), LinkOpenResult::OpenFailed);
  EXPECT_EQ(second.lastFailure().device, device.portName());
  EXPECT_EQ(second.lastFailure().reason, "busy, already open in another program");

  // The refused open took nothing from the link that holds the port.
  ASSERT_TRUE(device.send({1, 2, 3}));
  // The holder still receives after the refusal, so the second open neither closed its port nor
  // swallowed its bytes.
  ASSERT_TRUE(recorder::waitForBytes(3));
  EXPECT_EQ(recorder::bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
}

// The three flags say which settings step the scripted platform refuses; result and reason are
// what open must then report.
struct StepCase {
  bool mask, timeouts, state;
  LinkOpenResult result;
  const char* reason;
};

// RecordedLinkTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class SettingsStepTest : public RecordedLinkTest, public ::testing::WithParamInterface<StepCase> {};

// Every step is tried; the last one that failed gives the result and the reason.
TEST_P(SettingsStepTest, LastFailingStepDecides) {
  const StepCase& step = GetParam();
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  Script script;
  script.maskFails = step.mask;
  script.timeoutsFail = step.timeouts;
  script.stateFails = step.state;
  ScriptedPlatform platform(script);
  {
    // Declared inside the block and after the platform, so the link is destroyed first and the
    // platform it was given outlives it.
    SerialLink link(platform);
    recorder::install(link);
    EXPECT_EQ(openAtViewerSettings(link, device.portName()), step.result);
    EXPECT_EQ(link.lastFailure().reason, step.reason);
    const bool ok = step.result == LinkOpenResult::Ok;
    // The worker starts only once all three steps have succeeded; after any refusal the count must
    // stay at zero.
    EXPECT_EQ(platform.threadsStarted(), ok ? 1 : 0);
    if (ok) {
      EXPECT_TRUE(recorder::waitForOpened());
    } else {
      // The port is opened and closed exactly once, with nothing recorded in between, however many
      // of the steps were refused.
      EXPECT_EQ(platform.portCalls(), (std::vector<std::string>{"open", "close port"}));
      // An empty answer means the port is free. It is asked while the link still exists, so the
      // failed open must have released the port itself.
      EXPECT_EQ(whyThePortIsNotFree(device), "");
    }
  }
  // Read after the link is gone: one report for a successful open, and none for an open that
  // failed at any step.
  EXPECT_EQ(recorder::opened(), step.result == LinkOpenResult::Ok ? 1 : 0);
}

const char* const maskRefused = "scripted: the event mask was refused";
const char* const timeoutsRefused = "scripted: the time-outs were refused";
const char* const stateRefused = "scripted: the line settings were refused";
// A port that took the mask and the time-outs is a serial port refusing its line: the speed is said.
const char* const lineRefused = "cannot set 115200 baud 8N1: scripted: the line settings were refused";

// With mask and time-outs both refused, the later step wins and gives TimeoutsFailed. With mask
// and state refused the result is StateFailed, but the reason leaves out the speed, because the
// mask had failed before it.
INSTANTIATE_TEST_SUITE_P(EveryCombination, SettingsStepTest,
                         ::testing::Values(StepCase{false, false, false, LinkOpenResult::Ok, ""},
                                           StepCase{true, false, false, LinkOpenResult::MaskFailed, maskRefused},
                                           StepCase{false, true, false, LinkOpenResult::TimeoutsFailed,
                                                    timeoutsRefused},
                                           StepCase{false, false, true, LinkOpenResult::StateFailed, lineRefused},
                                           StepCase{true, true, false, LinkOpenResult::TimeoutsFailed, timeoutsRefused},
                                           StepCase{true, false, true, LinkOpenResult::StateFailed, stateRefused},
                                           StepCase{false, true, true, LinkOpenResult::StateFailed, stateRefused},
                                           StepCase{true, true, true, LinkOpenResult::StateFailed, stateRefused}),
                         [](const auto& info) {
                           const StepCase& c = info.param;
                           // The refused steps are strung together: mask and state give
                           // "MaskStateRefused", and no refusal gives "NothingRefused".
                           const std::string refused = std::string(c.mask ? "Mask" : "") +
                                                       (c.timeouts ? "Timeouts" : "") + (c.state ? "State" : "");
                           return (refused.empty() ? "Nothing" : refused) + "Refused";
                         });

// What the system is asked for, whole: a field set that nothing on a pseudo-terminal shows (DTR
// raised, a flow control left on) differs here.
TEST_F(OpenTest, PlatformIsAskedForTheViewersLineAndNothingMore) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  ScriptedPlatform platform;
  SerialLink link(platform);
  ASSERT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::Ok) << link.lastFailure().reason;
  // The comparison below covers the whole struct, so a field the link newly sets has to be added
  // here too, or the test fails.
  linkos::LineSettings expected;  // everything off unless set here
  expected.baudRate = 115200;
  expected.byteSize = 8;
  expected.parity = linkos::Parity::None;
  expected.stopBits = linkos::StopBits::One;
  expected.binary = true;
  expected.dtr = linkos::LineControl::Off;
  expected.rts = linkos::LineControl::Off;
  // The limits and characters are expected although no flow control is switched on: the link fills
  // them in regardless, and equality counts them.
  expected.xonLimit = 2;
  expected.xoffLimit = 4;
  expected.xonChar = 0x13;
  expected.xoffChar = 0x19;
  EXPECT_EQ(platform.lineSettingsGiven(), expected);
  // The worker is told to stop and then waited for, so it has ended before the link, the platform
  // and the device are destroyed.
  link.stop();
  link.waitUntilFinished();
}

TEST_F(OpenTest, WorkerThatCannotStartIsAFailedOpen) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  Script script;
  // Every settings step succeeds in this script, so the open fails at its very last stage, with a
  // port already open that has to be given back.
  script.threadStartFails = true;
  ScriptedPlatform platform(script);
  SerialLink link(platform);
  recorder::install(link);
  EXPECT_EQ(openAtViewerSettings(link, device.portName()), LinkOpenResult::OpenFailed);
  // The reason puts the link's own words in front of the platform's, so the reader learns which
  // part of the open failed.
  EXPECT_EQ(link.lastFailure().reason,
            "could not start the link's worker thread: scripted: no thread could be started");
  EXPECT_EQ(link.lastFailure().device, device.portName());
  EXPECT_EQ(whyThePortIsNotFree(device), "");
  // Waiting must return at once in effect, as no worker ever ran.
  link.waitUntilFinished();
  EXPECT_EQ(recorder::opened(), 0);
  // A link that never reported opened must not report closed either.
  EXPECT_EQ(recorder::closed(), 0);
}

}  // namespace
