// The callback setters' rule (a set slot keeps its handler until cleared with null) and which
// event slots signalEvent reaches.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "tests/link/link_recorder.h"
#include "tests/link/scripted_platform.h"
#include "tests/support/device_side.h"

namespace {

// Two handlers per slot, f and g, each counting its calls.
enum Slot { ByteSlot, OpenedSlot, ClosedSlot, WriteDoneSlot, slotCount };
std::atomic<int> fCalls[slotCount];
std::atomic<int> gCalls[slotCount];

template <Slot slot>
void f() {
  ++fCalls[slot];
}
template <Slot slot>
void g() {
  ++gCalls[slot];
}
void fByte(std::uint8_t) { ++fCalls[ByteSlot]; }
void gByte(std::uint8_t) { ++gCalls[ByteSlot]; }

// Installs f, g or null (step 'f', 'g' or '0') into every slot.
void install(SerialLink& link, char step) {
  auto pick = [step](auto fHandler, auto gHandler) {
    return step == 'f' ? fHandler : step == 'g' ? gHandler : nullptr;
  };
  link.setByteHandler(pick(&fByte, &gByte));
  link.setOpenedHandler(pick(&f<OpenedSlot>, &g<OpenedSlot>));
  link.setClosedHandler(pick(&f<ClosedSlot>, &g<ClosedSlot>));
  link.setWriteDoneHandler(pick(&f<WriteDoneSlot>, &g<WriteDoneSlot>));
}

struct SetterCase {
  const char* steps;  // 'f', 'g' or '0' for null, in order
  bool fCalled;
  bool gCalled;
};

class SetterTest : public ::testing::TestWithParam<SetterCase> {};

// Runs a link through all four callbacks and sees whose handler each slot called.
TEST_P(SetterTest, SlotKeepsItsHandlerUntilClearedWithNull) {
  const SetterCase& setter = GetParam();
  for (int slot = 0; slot < slotCount; ++slot) {
    fCalls[slot] = gCalls[slot] = 0;
  }
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  {
    SerialLink link;
    for (const char* step = setter.steps; *step != '\0'; ++step) {
      install(link, *step);
    }
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok);
    ASSERT_TRUE(device.send({9}));
    link.sendByte(0x41);
    ASSERT_EQ(device.receive(1, std::chrono::seconds(5)).size(), 1u);
    // Both reports may still be on their way.
    std::atomic<int>* reported = setter.fCalled ? fCalls : gCalls;
    const bool anyExpected = setter.fCalled || setter.gCalled;
    for (int i = 0; i < 500 && anyExpected && (reported[ByteSlot] == 0 || reported[WriteDoneSlot] == 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    link.stop();
    link.waitUntilFinished();
  }
  for (int slot = 0; slot < slotCount; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(fCalls[slot], setter.fCalled ? 1 : 0);
    EXPECT_EQ(gCalls[slot], setter.gCalled ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SetterTest,
                         ::testing::Values(SetterCase{"f", true, false}, SetterCase{"fg", true, false},
                                           SetterCase{"0g", false, true}, SetterCase{"f0g", false, true},
                                           SetterCase{"f0", false, false}),
                         [](const auto& info) {
                           std::string name;
                           for (const char* step = info.param.steps; *step != '\0'; ++step)
                             name += *step == 'f' ? "F" : *step == 'g' ? "G" : "Null";
                           return name;
                         });

TEST(SignalEventTest, ReachesOnlyTheSixSlots) {
  ScriptedPlatform platform;
  SerialLink link(platform);
  const std::vector<linkos::Handle> events = platform.createdEvents();
  ASSERT_EQ(events.size(), static_cast<std::size_t>(linkEventCount));
  for (int slot : {-1, 6, 7, INT_MIN, INT_MAX}) {
    link.signalEvent(slot);
  }
  for (linkos::Handle event : events) {
    EXPECT_EQ(platform.signalsOf(event), 0);
  }
  for (int slot = 0; slot < linkEventCount; ++slot) {
    link.signalEvent(slot);
    EXPECT_EQ(platform.signalsOf(events[slot]), 1) << "slot " << slot;
  }
}

}  // namespace
