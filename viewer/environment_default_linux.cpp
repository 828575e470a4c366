/*
 * Sets an environment variable unless it already exists, even empty.
 */
#include <cstdlib>

#include "viewer/environment_default.h"

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }
