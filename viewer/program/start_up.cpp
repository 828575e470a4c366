#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SDL.h"
#include "capture/frame_fan_out.h"
#include "stream/screen_stream.h"
#include "text/user_message.h"
#include "viewer/options/exit_status.h"
#include "viewer/osd/message_log.h"
#include "viewer/osd/overlay.h"
#include "viewer/process/environment_default.h"
#include "viewer/process/main_thread_wakeup.h"
#include "viewer/program/viewer.h"
#include "viewer/window/captions.h"
#include "viewer/window/display_connection.h"
#include "viewer/window/video_driver_check.h"
#include "viewer/window/video_driver_choice.h"
#include "viewer/window/window_handoff_sink.h"
#include "viewer/window/window_icon.h"
#include "viewer/window/window_presenter.h"

namespace {

[[noreturn]] void failStartUp(const char* format, const char* reason) {
  std::fprintf(stderr, format, reason);
  std::exit(exitFailed);
}

constexpr char noDisplay[] = "no display found (is DISPLAY set to a running X server?)";

void showUserMessage(const char* line) { logMessage(line); }

const char* videoDriverInUse(char (&name)[32]) { return SDL_VideoDriverName(name, sizeof name); }

// A 320 x 240 window needs no OpenGL: SDL's software renderer keeps the program near 11 MB
// resident instead of about 97 MB, and leaves no GPU driver loaded. A user's own choice stands.
void preferSoftwareRendering() {
  setEnvironmentDefault("SDL_RENDER_DRIVER", "software");
  setEnvironmentDefault("SDL_FRAMEBUFFER_ACCELERATION", "0");
}

}  // namespace

void startViewer(int zoom) {
  preferSoftwareRendering();
  // Where the program narrowed SDL's choice to X11, X11 failing means there is no display at all.
  const bool driverChosen = chooseVideoDriver();
  // SDL's error text is read only after a failure: successful calls leave stale text behind.
  if (SDL_Init(SDL_INIT_VIDEO) < 0) failStartUp("Unable to init SDL: %s\n", driverChosen ? noDisplay : SDL_GetError());
  std::atexit(SDL_Quit);

  char driver[32];
  if (const auto reason = invisibleWindowReason(videoDriverInUse(driver), std::getenv("SDL_VIDEODRIVER")))
    failStartUp("Unable to init SDL: %s\n", reason->c_str());

  // The desktop's size, asked before the first video mode, while it is still the desktop's.
  if (const SDL_VideoInfo* screen = SDL_GetVideoInfo()) noteScreenSize(screen->current_w, screen->current_h);
  const int askedZoom = zoom;
  zoom = std::min(zoom, largestFittingZoom());
  setWindowIcon();
  if (!openWindow(zoom)) failStartUp("Unable to set X_ResolutionxY_Resolution video: %s\n", SDL_GetError());

  endProcessWhenDisplayIsLost();
  SDL_WM_SetCaption(selectPortCaption, nullptr);
  clearFrameStore();

  setOverlayPainter(paintOnScreenText);
  // The fan-out is left without a waiter to wake: the window's hand-off wakes the main thread
  // once a picture, and nothing here waits on the fan-out's counts.
  setFrameEndHandler(fanOutFrame);
  attachSink(windowHandOffSink());
  if (!openMainThreadWakeUp(displayDescriptor()))
    failStartUp("Unable to start the viewer: cannot create its wake-up event: %s\n", std::strerror(errno));
  // From here on a line from any thread can wake this one to show it.
  setUserMessageListener(showUserMessage);
  if (zoom != askedZoom) {
    tellUser(stdout, "Zoom %d does not fit the screen: the window opens at zoom %d, the largest that fits\n", askedZoom,
             zoom);
    std::fflush(stdout);
  }
}
