// stop() called from two threads at once while the worker is delivering a flood: the worker ends
// once, and no delivery begins after either stop() has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/faults/fault_support.h"
#include "tests/link/link_recorder.h"

namespace {

class StoppingThread {
 public:
  explicit StoppingThread(SerialLink& link)
      : thread([this, &link] {
          while (!go) {
          }
          link.stop();
          recorder::markStopped();
        }) {}
  ~StoppingThread() { thread.join(); }
  void release() { go = true; }

 private:
  std::atomic<bool> go{false};
  std::thread thread;
};

TEST(StopRaceTest, TwoStopsRacingAFloodEndTheWorkerOnceWithNothingLate) {
  DeviceSide device;
  ASSERT_EQ(device.problem(), "");
  Flood flood(device, Flood::WhenFull::KeepTrying);

  for (int round = 0; round < 200; ++round) {
    recorder::reset();
    SerialLink link;
    recorder::install(link);
    ASSERT_EQ(link.open(device.portName().c_str(), 115200, 0, 8), LinkOpenResult::Ok) << link.lastFailure().reason;
    // A different point of the flood each round.
    ASSERT_TRUE(recorder::waitForBytes(1 + (round * 397) % 8192)) << "round " << round;
    {
      StoppingThread other(link);
      other.release();
      link.stop();
      recorder::markStopped();
    }
    link.waitUntilFinished();
    ASSERT_EQ(recorder::closed(), 1) << "round " << round;
    ASSERT_EQ(recorder::lateDeliveries(), 0) << "round " << round;
  }
}

}  // namespace
