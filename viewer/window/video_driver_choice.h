// Which of SDL's video drivers may be tried, where the user has not said. SDL tries each driver it
// has in turn; on Linux the Wayland one, tried with no Wayland display to talk to, makes its client
// library print its own complaint on standard error before SDL moves on.
#pragma once

// True when it narrowed SDL's choice; a failure to start video then means that no display was
// found. Before SDL_Init.
bool chooseVideoDriver();
