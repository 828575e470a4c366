#include "viewer/process/environment_default.h"

#include <cstdlib>

// _putenv_s also sets the process environment that SDL reads with GetEnvironmentVariable.
void setEnvironmentDefault(const char* name, const char* value) {
  if (!std::getenv(name)) _putenv_s(name, value);
}
