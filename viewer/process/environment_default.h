// Settings the program gives SDL through its environment, where the user has not set them.
// The systems' C runtimes name this differently: setenv on Linux (linux/environment_default.cpp),
// _putenv_s on Windows (win32/environment_default.cpp).
#pragma once

// Sets the variable for this process and the libraries it loads, unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);
