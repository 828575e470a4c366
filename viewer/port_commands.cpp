#include "viewer/port_commands.h"

// No serial link yet: the keys are dispatched, and connecting does nothing.
void connectPort(int) {}

void disconnectPort() {}
