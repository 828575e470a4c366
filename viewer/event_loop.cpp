#include "viewer/event_dispatch.h"
#include "viewer/main_thread_wakeup.h"
#include "viewer/osd/overlay.h"
#include "viewer/port_commands.h"
#include "viewer/viewer.h"
#include "viewer/window_presenter.h"

int runEventLoop() {
  for (;;) {
    // Drawing first: SDL's own calls may read input off the display connection, which the poll
    // below then hands out before the thread sleeps.
    presentHandedOffState();
    if (!handlePendingEvents()) return 0;
    attendToLink();
    refreshOnScreenText();
    waitForMainThreadWork();
  }
}
