// A platform layer that passes every call on to the system's and fails those a test names: the
// faults a pseudo-terminal cannot make by itself (a settings step refused, a transfer or a wait
// failing, a worker thread that cannot start or starts late). It also notes what the link asked.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/platform.h"

struct Script {
  bool maskFails = false;
  bool timeoutsFail = false;
  bool stateFails = false;
  int readsBeforeFailure = -1;  // reads completed before one fails (bytes, for a byte handler); -1: none fails
  bool writeFails = false;
  int waitsBeforeFailure = -1;  // waits that return before one fails; -1: none fails
  bool threadStartFails = false;
  bool threadStartHeld = false;  // the worker begins only at releaseThread()
  bool readWaitHeld = false;     // the first wait that ends for a completed read returns only at releaseWait()
};

class ScriptedPlatform final : public linkos::Platform {
 public:
  explicit ScriptedPlatform(Script script = {});
  ~ScriptedPlatform() override;

  void releaseThread();
  void releaseWait();
  // Whether the worker is held in a wait that ended for a completed read (Script::readWaitHeld).
  bool heldAfterReadWait() const { return waitHeld; }

  // The events in the order the link created them, which is the order of their slots.
  std::vector<linkos::Handle> createdEvents() const;
  int signalsOf(linkos::Handle event) const;
  int threadsStarted() const { return started; }
  // Waits the worker has begun, so a test knows its read is outstanding.
  int waitsBegun() const { return waitsDone; }
  // The line settings of the last configureLine call.
  linkos::LineSettings lineSettingsGiven() const;
  // What the link did with its port and transfers, in order: "open", "read", "collect read",
  // "cancel read", "write", "collect write", "cancel write", "close port".
  std::vector<std::string> portCalls() const;

  linkos::Handle createEvent(bool manualReset) override;
  bool setEvent(linkos::Handle event) override;
  bool resetEvent(linkos::Handle event) override;
  int waitForAny(const linkos::Handle* events, int count) override;
  void closeHandle(linkos::Handle handle) override;
  linkos::Handle openPort(const std::string& name, LinkFailure& failure) override;
  bool watchNoLineEvents(linkos::Handle port) override;
  bool setReadsToWaitForData(linkos::Handle port) override;
  bool configureLine(linkos::Handle port, const linkos::LineSettings& settings) override;
  bool inputQueued(linkos::Handle port, std::uint32_t& count) override;
  linkos::IoResult readBytes(linkos::Handle port, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t& count,
                             linkos::Overlapped& record) override;
  linkos::IoResult writeByte(linkos::Handle port, const std::uint8_t* byte, std::uint32_t& count,
                             linkos::Overlapped& record) override;
  linkos::IoResult transferResult(linkos::Handle port, linkos::Overlapped& record, std::uint32_t& count) override;
  void cancelTransfer(linkos::Handle port, linkos::Overlapped& record) override;
  bool startThread(linkos::Thread& thread, void (*entry)(void*), void* argument, std::uint32_t& threadId) override;
  void joinThread(linkos::Thread& thread) override;
  void describeLastError(LinkFailure& failure) override;

 private:
  static void heldEntry(void* self);
  void note(const std::string& call);
  bool isRead(const linkos::Overlapped& record) const;
  bool readFailsNow();
  linkos::IoResult countRead(linkos::IoResult result);

  linkos::Platform& system;
  const Script script;

  mutable std::mutex lock;
  std::condition_variable released;
  bool threadReleased = false;
  bool waitReleased = false;
  void (*heldWorker)(void*) = nullptr;
  void* heldArgument = nullptr;
  std::vector<linkos::Handle> events;
  std::map<linkos::Handle, int> signals;
  linkos::Handle port = linkos::invalidHandle;
  std::vector<std::string> calls;
  linkos::LineSettings lineSettings;

  std::atomic<int> started{0};
  std::atomic<int> readsDone{0};
  std::atomic<int> waitsDone{0};
  std::atomic<bool> waitHeld{false};
};
