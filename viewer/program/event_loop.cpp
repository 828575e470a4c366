#include <chrono>
#include <optional>

#include "viewer/capturing/screen_check_session.h"
#include "viewer/connection/port_commands.h"
#include "viewer/connection/port_list_hand_off.h"
#include "viewer/osd/message_log.h"
#include "viewer/osd/overlay.h"
#include "viewer/playback/raw_playback.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/program/event_dispatch.h"
#include "viewer/program/on_screen_facts.h"
#include "viewer/program/viewer.h"
#include "viewer/window/window_presenter.h"

int runEventLoop() {
  // Once the screen check is decided, the window stays as long as a message shows, so that its
  // last words are read, and then ends the run with the check's status.
  std::optional<int> checked;
  std::chrono::steady_clock::time_point decidedAt;
  for (;;) {
    // Drawing first: SDL's own calls may read input off the display connection, which the poll
    // below then hands out before the thread sleeps.
    presentHandedOffState();
    if (const auto status = handlePendingEvents()) return checked.value_or(*status);
    const bool played = playbackFinished();
    if (!checked && (checked = attendToScreenCheck(played))) decidedAt = std::chrono::steady_clock::now();
    if (checked && std::chrono::steady_clock::now() - decidedAt >= messageShowTime) {
      // Ended as Escape ends it: the worker is joined before the program's statics and SDL go.
      stopPlayback();
      disconnectPort();
      return *checked;
    }
    // A file that has played to its end is done with as a link that ended by itself.
    if (played) stopPlayback();
    attendToLink();
    if (const auto ports = takeChangedPortList()) setStartPorts(*ports);
    for (const SDL_Rect& area : refreshOnScreenText(gatherOnScreenFacts(), windowZoom())) repaintPicture(area);
    waitForMainThreadWork();
  }
}
