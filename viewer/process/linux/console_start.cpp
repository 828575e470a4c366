/*
 * Counts every start as a console start and leaves the streams untouched.
 */
#include "viewer/process/console_start.h"

bool joinStartingConsole() { return true; }
