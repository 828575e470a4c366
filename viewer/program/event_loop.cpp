#include "viewer/connection/port_commands.h"
#include "viewer/connection/port_list_watch.h"
#include "viewer/osd/overlay.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/program/event_dispatch.h"
#include "viewer/program/on_screen_facts.h"
#include "viewer/program/viewer.h"
#include "viewer/window/window_presenter.h"

int runEventLoop() {
  for (;;) {
    // Drawing first: SDL's own calls may read input off the display connection, which the poll
    // below then hands out before the thread sleeps.
    presentHandedOffState();
    if (const auto status = handlePendingEvents()) return *status;
    // A file that has played to its end is done with as a link that ended by itself.
    if (playbackFinished()) stopPlayback();
    attendToLink();
    if (const auto ports = takeChangedPortList()) setStartPorts(*ports);
    for (const SDL_Rect& area : refreshOnScreenText(gatherOnScreenFacts(), windowZoom())) repaintPicture(area);
    waitForMainThreadWork();
  }
}
