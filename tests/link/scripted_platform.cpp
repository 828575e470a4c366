/*
 * Stands between the link and the real platform: it records events, signals and port calls, passes
 * work on to `system`, and fails or holds the calls its script picks out. A scripted failure
 * leaves its reason in a thread-local, which describeLastError hands over in place of the system's
 * error. The records and both holds share one lock, and held threads sleep on one condition
 * variable until their own flag is set.
 */
#include "tests/link/scripted_platform.h"

#include "link/serial_link.h"

namespace {

// A scripted failure on this thread, not yet described.
thread_local const char* scriptedReason = nullptr;

// Keeps only the pointer, so the reason must outlive the call, as a string literal does. Like the
// system's last error, it belongs to the calling thread.
template <typename Result>
Result fail(const char* reason, Result result) {
  scriptedReason = reason;
  return result;
}

}  // namespace

ScriptedPlatform::ScriptedPlatform(Script script) : system(linkos::systemPlatform()), script(script) {}

// A thread held at either point would otherwise sleep on with nobody left to release it.
ScriptedPlatform::~ScriptedPlatform() {
  releaseWait();
  releaseThread();
}

// The flag is set under the lock so that a thread about to sleep cannot miss the notification. It
// stays set, so later read waits pass without being held.
void ScriptedPlatform::releaseWait() {
  {
    std::lock_guard held(lock);
    waitReleased = true;
  }
  released.notify_all();
}

void ScriptedPlatform::releaseThread() {
  {
    std::lock_guard held(lock);
    threadReleased = true;
  }
  // Both holds share this condition variable, so all sleepers are woken and each checks its own
  // flag again.
  released.notify_all();
}

std::vector<linkos::Handle> ScriptedPlatform::createdEvents() const {
  std::lock_guard held(lock);
  return events;
}

int ScriptedPlatform::signalsOf(linkos::Handle event) const {
  std::lock_guard held(lock);
  auto found = signals.find(event);
  return found == signals.end() ? 0 : found->second;
}

std::vector<std::string> ScriptedPlatform::portCalls() const {
  std::lock_guard held(lock);
  return calls;
}

linkos::LineSettings ScriptedPlatform::lineSettingsGiven() const {
  std::lock_guard held(lock);
  return lineSettings;
}

void ScriptedPlatform::note(const std::string& call) {
  std::lock_guard held(lock);
  calls.push_back(call);
}

// Tells reads from writes by the record's event. This relies on the link creating its events in
// LinkEvent order, so that the enum value is the index in `events`; until that many exist, the
// answer is false.
bool ScriptedPlatform::isRead(const linkos::Overlapped& record) const {
  std::lock_guard held(lock);
  return events.size() > static_cast<std::size_t>(LinkEvent::ReadDone) &&
         record.event == events[static_cast<std::size_t>(LinkEvent::ReadDone)];
}

linkos::Handle ScriptedPlatform::createEvent(bool manualReset) {
  const linkos::Handle event = system.createEvent(manualReset);
  std::lock_guard held(lock);
  events.push_back(event);
  return event;
}

bool ScriptedPlatform::setEvent(linkos::Handle event) {
  {
    std::lock_guard held(lock);
    // Counted before the event is set, so a thread that it wakes already finds the signal in the
    // count.
    ++signals[event];
  }
  return system.setEvent(event);
}

bool ScriptedPlatform::resetEvent(linkos::Handle event) { return system.resetEvent(event); }

int ScriptedPlatform::waitForAny(const linkos::Handle* handles, int count) {
  // With waitsBeforeFailure at 2, two waits go through and the third fails. A failed wait is not
  // counted, so later ones fail too; a negative value turns this off.
  if (script.waitsBeforeFailure >= 0 && waitsDone == script.waitsBeforeFailure) {
    return fail("scripted: the wait failed", -1);
  }
  ++waitsDone;
  const int signalled = system.waitForAny(handles, count);
  // Holds the worker after its read has completed but before it can collect the bytes. The index
  // returned is compared with LinkEvent, so the handles must be passed in that order.
  if (script.readWaitHeld && signalled == static_cast<int>(LinkEvent::ReadDone)) {
    std::unique_lock held(lock);
    waitHeld = true;
    released.wait(held, [&] { return waitReleased; });
    waitHeld = false;
  }
  return signalled;
}

void ScriptedPlatform::closeHandle(linkos::Handle handle) {
  bool isPort = false;
  {
    std::lock_guard held(lock);
    if (handle == port) {
      isPort = true;
      // Forgotten before the real close, because the system may give the same handle value to
      // something else afterwards.
      port = linkos::invalidHandle;
    }
  }
  if (isPort) {
    note("close port");
  }
  system.closeHandle(handle);
}

linkos::Handle ScriptedPlatform::openPort(const std::string& name, LinkFailure& failure) {
  const linkos::Handle opened = system.openPort(name, failure);
  if (opened != linkos::invalidHandle) {
    {
      std::lock_guard held(lock);
      port = opened;
    }
    note("open");
  }
  return opened;
}

bool ScriptedPlatform::watchNoLineEvents(linkos::Handle handle) {
  const bool done = system.watchNoLineEvents(handle);
  // The real call has already been made, so a scripted refusal changes only the result the link
  // sees, not what happened to the port. The time-outs and line settings work the same way.
  return script.maskFails ? fail("scripted: the event mask was refused", false) : done;
}

bool ScriptedPlatform::setReadsToWaitForData(linkos::Handle handle) {
  const bool done = system.setReadsToWaitForData(handle);
  return script.timeoutsFail ? fail("scripted: the time-outs were refused", false) : done;
}

bool ScriptedPlatform::configureLine(linkos::Handle handle, const linkos::LineSettings& settings) {
  {
    std::lock_guard held(lock);
    lineSettings = settings;
  }
  const bool done = system.configureLine(handle, settings);
  return script.stateFails ? fail("scripted: the line settings were refused", false) : done;
}

bool ScriptedPlatform::inputQueued(linkos::Handle handle, std::uint32_t& count) {
  return system.inputQueued(handle, count);
}

// With readsBeforeFailure at 3, three reads complete and the next fails; 0 fails the first, and a
// negative value none.
bool ScriptedPlatform::readFailsNow() {
  return script.readsBeforeFailure >= 0 && readsDone >= script.readsBeforeFailure;
}

// A read that is still pending is not counted here; it counts once transferResult collects it, so
// no read is counted twice.
linkos::IoResult ScriptedPlatform::countRead(linkos::IoResult result) {
  if (result == linkos::IoResult::Completed) {
    ++readsDone;
  }
  return result;
}

linkos::IoResult ScriptedPlatform::readBytes(linkos::Handle handle, std::uint8_t* buffer, std::uint32_t capacity,
                                             std::uint32_t& count, linkos::Overlapped& record) {
  note("read");
  if (readFailsNow()) {
    return fail("scripted: a read failed", linkos::IoResult::Failed);
  }
  return countRead(system.readBytes(handle, buffer, capacity, count, record));
}

linkos::IoResult ScriptedPlatform::writeByte(linkos::Handle handle, const std::uint8_t* byte, std::uint32_t& count,
                                             linkos::Overlapped& record) {
  note("write");
  if (script.writeFails) {
    return fail("scripted: a write failed", linkos::IoResult::Failed);
  }
  return system.writeByte(handle, byte, count, record);
}

linkos::IoResult ScriptedPlatform::transferResult(linkos::Handle handle, linkos::Overlapped& record,
                                                  std::uint32_t& count) {
  const bool read = isRead(record);
  note(read ? "collect read" : "collect write");
  if (read && readFailsNow()) {
    return fail("scripted: a read failed", linkos::IoResult::Failed);
  }
  const linkos::IoResult result = system.transferResult(handle, record, count);
  return read ? countRead(result) : result;
}

void ScriptedPlatform::cancelTransfer(linkos::Handle handle, linkos::Overlapped& record) {
  note(isRead(record) ? "cancel read" : "cancel write");
  system.cancelTransfer(handle, record);
}

// Runs on the new thread in place of the worker. The entry and argument are copied out so that the
// worker runs without the lock, which its own calls to this platform need to take.
void ScriptedPlatform::heldEntry(void* self) {
  auto* scripted = static_cast<ScriptedPlatform*>(self);
  void (*entry)(void*) = nullptr;
  void* argument = nullptr;
  {
    std::unique_lock held(scripted->lock);
    scripted->released.wait(held, [&] { return scripted->threadReleased; });
    entry = scripted->heldWorker;
    argument = scripted->heldArgument;
  }
  entry(argument);
}

bool ScriptedPlatform::startThread(linkos::Thread& thread, void (*entry)(void*), void* argument,
                                   std::uint32_t& threadId) {
  if (script.threadStartFails) {
    return fail("scripted: no thread could be started", false);
  }
  ++started;
  if (!script.threadStartHeld) {
    return system.startThread(thread, entry, argument, threadId);
  }
  {
    // Stored before the thread starts, so heldEntry finds them. The thread really does start and
    // the link is told so; only the worker's code is delayed until releaseThread.
    std::lock_guard held(lock);
    heldWorker = entry;
    heldArgument = argument;
  }
  return system.startThread(thread, &ScriptedPlatform::heldEntry, this, threadId);
}

void ScriptedPlatform::joinThread(linkos::Thread& thread) { system.joinThread(thread); }

void ScriptedPlatform::describeLastError(LinkFailure& failure) {
  if (scriptedReason == nullptr) {
    system.describeLastError(failure);
    return;
  }
  failure.systemError = 0;
  failure.reason = scriptedReason;
  // Cleared once used, so that the next real failure on this thread is described by the system
  // again.
  scriptedReason = nullptr;
}
