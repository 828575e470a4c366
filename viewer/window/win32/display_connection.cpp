#include "viewer/window/display_connection.h"

// The window's input reaches the main thread as window messages, which its wait watches itself.
int displayDescriptor() { return -1; }

// A Windows desktop does not go away under a running program.
void endProcessWhenDisplayIsLost() {}
