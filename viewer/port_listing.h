// The start-up listing that tells a user which device each port key opens.
#pragma once

// One line on standard output per key that finds a device: the key, its port, the device, and the
// system's description of it where there is one.
void printPortChoices();
