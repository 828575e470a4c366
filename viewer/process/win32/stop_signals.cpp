#include "viewer/process/stop_signals.h"
#include "viewer/options/exit_status.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "viewer/process/main_thread_wakeup.h"

// Windows delivers Ctrl+C, Ctrl+Break and the console's close to a handler on a thread of its
// own, and ends the process as soon as the handler returns from a close: that handler waits for
// the main thread, whose exit ends the process and this wait with it, once the recording is
// finished. The numbers noted are those Linux uses for the same requests, so the exit status is
// the same on both systems.

namespace {

// The system kills a process that has not ended 5 s after a close; the wait stops short of it.
constexpr DWORD closeWaitMs = 4500;

std::atomic<int> received{0};

// Closed when the process ends, after the last handler could use it.
struct MainThread {
  HANDLE handle = nullptr;
  ~MainThread() {
    if (handle) CloseHandle(handle);
  }
};

MainThread mainThread;

void note(int signal) {
  received.store(signal, std::memory_order_release);
  requestMainThreadWakeUp();
}

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      note(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      note(SIGTERM);
      if (mainThread.handle) WaitForSingleObject(mainThread.handle, closeWaitMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// raise() within the process; the C runtime puts the default back before each call.
extern "C" void onRaisedSignal(int signal) {
  std::signal(signal, onRaisedSignal);
  note(signal);
}

}  // namespace

void catchStopSignals() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread.handle, SYNCHRONIZE, FALSE,
                  0);
  std::signal(SIGINT, onRaisedSignal);
  std::signal(SIGTERM, onRaisedSignal);
  // Last: the system calls the handler added last first, so this one comes before the C
  // runtime's own.
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

int stopSignalReceived() { return received.load(std::memory_order_acquire); }

const StopRequestWords systemStopRequests{"Ctrl+C or Ctrl+Break in the console, or the console closed",
                                          "130 for Ctrl+C or Ctrl+Break, 143 for the console closed"};
