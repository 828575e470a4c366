// The start-up listing that tells a user which device each port key opens.
#pragma once

// One line on standard output per key that finds a device: the key, its port, the device (on
// Windows, Device Manager's name for it), and the system's description of it where there is one.
// Windows ports above COM8 follow, each with the --port COM<n> that opens it.
void printPortChoices();
