/*
 * Leaves the check to setenv: its zero flag keeps an existing value, even an empty one.
 */
#include "viewer/process/environment_default.h"

#include <cstdlib>

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }
