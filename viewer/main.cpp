// SDL's start-up code calls main (on some systems under another name, which SDL.h arranges).
#include <cstdio>
#include <cstring>

#include "SDL.h"
#include "viewer/port_listing.h"
#include "viewer/program_version.h"
#include "viewer/viewer.h"

int main(int argc, char* argv[]) {
  // The one argument the program answers; every other is ignored.
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", programName, programVersion);
    return 0;
  }
  startViewer();
  printPortChoices();
  return runEventLoop();
}
