/*
 * Does nothing on Linux and always reports success.
 */
#include "viewer/console_start.h"

bool joinStartingConsole() { return true; }
