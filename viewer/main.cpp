// SDL's start-up code calls main (on some systems under another name, which SDL.h arranges).
#include "SDL.h"
#include "viewer/port_listing.h"
#include "viewer/viewer.h"

int main(int, char*[]) {
  startViewer();
  printPortChoices();
  return runEventLoop();
}
