// The line settings as the device's end of a pseudo-terminal sees them after open, devices that
// are no serial port, and the sentences a user reads for each error.
#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/linux/system_failure.h"
#include "tests/link/link_recorder.h"
#include "tests/support/device_side.h"
#include "tests/support/line_speed.h"

namespace {

// On Linux, termios calls on the master end of a pseudo-terminal act on the settings of its other
// end. The tests can therefore set and read the link's line without opening the port a second
// time.
int masterOf(const DeviceSide& device) { return static_cast<int>(device.native()); }

// Everything the link must change, set the other way first, so that a step left out shows.
void spoilSettings(const DeviceSide& device) {
  termios t{};
  ASSERT_EQ(tcgetattr(masterOf(device), &t), 0);
  t.c_iflag |= ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | IXANY | BRKINT | PARMRK | INPCK;
  t.c_oflag |= OPOST;
  t.c_lflag |= ICANON | ECHO | ECHONL | ISIG | IEXTEN;
  // CSIZE is a field of several bits and has to be cleared first: CS7 merely or-ed onto CS8 would
  // still read as CS8.
  t.c_cflag = (t.c_cflag & ~(CSIZE | CLOCAL | CREAD)) | CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
  // With VMIN 0 and VTIME 5 a read gives up after half a second without a byte, the opposite of
  // the wait for one byte that the link must set up.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  ASSERT_EQ(tcsetattr(masterOf(device), TCSANOW, &t), 0);
}

// A function that returns a value cannot use ASSERT, so a failed read is reported here and the
// caller goes on with a zeroed termios.
termios settingsSeenBy(const DeviceSide& device) {
  termios t{};
  EXPECT_EQ(tcgetattr(masterOf(device), &t), 0);
  return t;
}

TEST(LineSettingsTest, DeviceSeesRaw115200EightNoneOneWithoutFlowControl) {
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  // The settings are spoiled before the open, so whatever is right afterwards was put right by the
  // link.
  spoilSettings(device);
  SerialLink link;
  ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  const termios t = settingsSeenBy(device);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
  // The whole size field is compared. Testing only the CS8 bits with & would not tell sizes apart,
  // as CS7 shares a bit with CS8.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  // VMIN 1 with VTIME 0 makes a blocking read wait for at least one byte, with no time limit.
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

class AnySpeedTest : public ::testing::TestWithParam<std::int32_t> {};

// Standard rates go through termios, the others through termios2: the device reads back the rate
// itself either way.
TEST_P(AnySpeedTest, DeviceReadsBackTheRateAsked) {
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  spoilSettings(device);
  SerialLink link;
  ASSERT_EQ(link.open(device.portName().c_str(), GetParam(), 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
  // The rate is read as a plain number here, because cfgetospeed deals in B constants and 12345
  // has none.
  const auto speed = lineSpeedOf(masterOf(device));
  // Checked before speed is dereferenced below.
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->output, static_cast<std::uint32_t>(GetParam()));
  EXPECT_EQ(speed->input, static_cast<std::uint32_t>(GetParam()));
  EXPECT_EQ(settingsSeenBy(device).c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

// 921600 has a B constant; 250000, 12345 and 12000000 have none and so take the termios2 way.
INSTANTIATE_TEST_SUITE_P(Rates, AnySpeedTest, ::testing::Values(921600, 250000, 12345, 12000000),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

struct FramingCase {
  const char* what;
  // As passed to open: 1 is odd, 2 is even, and the cases below expect 0, 3 and -1 to mean no
  // parity.
  std::int32_t parity;
  std::uint8_t byteSize;
  tcflag_t parityFlags;  // PARENB and PARODD
  bool checked;          // INPCK
  tcflag_t size;
};

// Since Linux 6.0 a pseudo-terminal forces CS8 without parity whatever it is asked; older kernels
// keep what they are given. Asks the device's end directly, before the link is involved.
bool ptyKeepsFraming(const DeviceSide& device, tcflag_t parityFlags, tcflag_t size) {
  termios t{};
  if (tcgetattr(masterOf(device), &t) != 0) return false;
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD)) | size | parityFlags;
  if (tcsetattr(masterOf(device), TCSANOW, &t) != 0) return false;
  // tcsetattr reports success when it could make any one of the changes, so its result does not
  // show that the framing was taken. Only reading the settings back does.
  termios taken{};
  tcgetattr(masterOf(device), &taken);
  // For odd parity with 8 bits the request is CS8, PARENB and PARODD. A kernel that forces plain
  // CS8 drops both parity flags, the two sides differ and the answer is false.
  return (taken.c_cflag & (CSIZE | PARENB | PARODD)) == (size | parityFlags);
}

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, ParityAndDataBitsAsAskedOrRefusedWhenTheDriverDropsThem) {
  const FramingCase& framing = GetParam();
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  // The probe goes before spoilSettings because it leaves the wanted framing on the line. Opening
  // straight after it would pass even if the link set no framing at all.
  const bool kept = ptyKeepsFraming(device, framing.parityFlags, framing.size);
  spoilSettings(device);
  SerialLink link;
  const LinkOpenResult result = link.open(device.portName().c_str(), 115200, framing.parity, framing.byteSize);
  if (!kept) {
    // The link must not run with settings the device did not take.
    EXPECT_EQ(result, LinkOpenResult::StateFailed);
    EXPECT_EQ(link.lastFailure().systemError, EINVAL);
    return;
  }
  ASSERT_EQ(result, LinkOpenResult::Ok) << link.lastFailure().reason;
  const termios t = settingsSeenBy(device);
  // Compared with both flags masked: spoilSettings asked for PARENB and PARODD together, so for
  // even parity the link has to clear PARODD, not just leave PARENB on.
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), framing.parityFlags);
  EXPECT_EQ((t.c_iflag & INPCK) != 0, framing.checked);
  EXPECT_EQ(t.c_cflag & CSIZE, framing.size);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parities, FramingTest,
                         ::testing::Values(FramingCase{"none", 0, 8, 0, false, CS8},
                                           FramingCase{"odd", 1, 8, PARENB | PARODD, true, CS8},
                                           FramingCase{"evenSevenBits", 2, 7, PARENB, true, CS7},
                                           FramingCase{"unknownIsNone", 3, 8, 0, false, CS8},
                                           FramingCase{"negativeIsNone", -1, 8, 0, false, CS8}),
                         [](const auto& info) { return std::string(info.param.what); });

// Settings that must be refused on any kernel, unlike the framing cases, whose outcome depends on
// what the pseudo-terminal keeps.
struct RefusedCase {
  const char* what;
  std::int32_t baudRate;
  std::uint8_t byteSize;
  const char* line;  // as the reason names it
};

class RefusedSettingsTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSettingsTest, GiveStateFailedAndCloseThePort) {
  DeviceSide device(DeviceSide::StartingLine::asTheKernelMakesIt);
  ASSERT_EQ(device.problem(), "");
  SerialLink link;
  EXPECT_EQ(link.open(device.portName().c_str(), GetParam().baudRate, 0, GetParam().byteSize),
            LinkOpenResult::StateFailed);
  EXPECT_EQ(link.lastFailure().device, device.portName());
  EXPECT_EQ(link.lastFailure().systemError, EINVAL);
  // For the dataBits case the sentence begins "cannot set 115200 baud 9N1: the port does not
  // take"; the refused values are quoted as they were asked for, a negative speed included.
  EXPECT_EQ(link.lastFailure().reason, std::string("cannot set ") + GetParam().line +
                                           ": the port does not take these line settings (Invalid argument)");
  // The first link still exists here, so a successful second open shows that the failed open
  // itself let go of the port, without waiting for the destructor.
  SerialLink other;
  EXPECT_EQ(other.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok);
}

INSTANTIATE_TEST_SUITE_P(Settings, RefusedSettingsTest,
                         ::testing::Values(RefusedCase{"zeroSpeed", 0, 8, "0 baud 8N1"},
                                           RefusedCase{"negativeSpeed", -9600, 8, "-9600 baud 8N1"},
                                           RefusedCase{"dataBits", 115200, 9, "115200 baud 9N1"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(NotASerialPortTest, DevNullFailsTheSettingsSteps) {
  // This test has no RecordedLinkTest fixture, so it must clear the process-wide record itself;
  // counts left by an earlier test would spoil the zeros below.
  recorder::reset();
  SerialLink link;
  recorder::install(link);
  // /dev/null can be opened like any file, so the failure comes from the settings and the result
  // is StateFailed, not OpenFailed.
  EXPECT_EQ(link.open("/dev/null", 115200, 0, 8), LinkOpenResult::StateFailed);
  EXPECT_EQ(link.lastFailure().device, "/dev/null");
  EXPECT_EQ(link.lastFailure().systemError, ENOTTY);
  // The reason stands without the "cannot set ... baud" opening: naming a speed would mislead when
  // the device has no line at all.
  EXPECT_EQ(link.lastFailure().reason, "not a serial port");
  // This must return although the failed open left no worker to wait for.
  link.waitUntilFinished();
  EXPECT_EQ(recorder::opened(), 0);
  EXPECT_EQ(recorder::closed(), 0);
}

struct ReasonCase {
  int error;
  const char* reason;
};

class ReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTest, ReadsAsAUserNeedsIt) {
  LinkFailure failure;
  // The device is filled in beforehand, because describeErrno is to set only the error and its
  // sentence and leave the path alone.
  failure.device = "/dev/ttyUSB0";
  describeErrno(GetParam().error, failure);
  EXPECT_EQ(failure.systemError, GetParam().error);
  EXPECT_EQ(failure.reason, GetParam().reason);
  EXPECT_EQ(failure.device, "/dev/ttyUSB0");
}

// ENOENT and ENXIO keep the system's own wording; the other five get a hint or a plainer sentence.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReasonTest,
    ::testing::Values(ReasonCase{EACCES, "Permission denied (is your user in the dialout group?)"},
                      ReasonCase{EBUSY, "busy, already open in another program"},
                      ReasonCase{ENOTTY, "not a serial port"},
                      ReasonCase{EIO, "Input/output error (was the device unplugged?)"},
                      ReasonCase{EINVAL, "the port does not take these line settings (Invalid argument)"},
                      ReasonCase{ENOENT, "No such file or directory"}, ReasonCase{ENXIO, "No such device or address"}),
    [](const auto& info) { return std::string(strerrorname_np(info.param.error)); });

}  // namespace
