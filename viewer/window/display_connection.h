// The video driver's connection to the display: its descriptor, for sleeping until it has input,
// and what happens when it breaks. X11 has both (linux/display_connection.cpp); on Windows the
// window system is part of the system itself, with neither (win32/display_connection.cpp).
#pragma once

// -1 when the driver in use has none (off-screen drivers).
int displayDescriptor();

// When the display goes away (the X server stopped, a forwarded session dropped), Xlib's default
// reaction is exit(), whose handlers then shut SDL down over the dead connection and spin there
// forever. Instead the program says so in one line and ends at once with status 1; the system
// closes the port and ends the worker with it. Does nothing for drivers without such a connection.
void endProcessWhenDisplayIsLost();
