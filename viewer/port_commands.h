// The keyboard's port commands and the one serial link the viewer owns. Main thread only.
#pragma once

#include <string>

// Opens COM<port> (1 to 8; above 8 counts as 8), first ending any link there is, so that two
// workers never feed the decoder at once. A port that cannot be opened leaves the caption as it is
// and says why in one line on standard error.
void connectPort(int port);

// Opens the port key name "COM<n>" or a device path, the same way; false when it cannot be opened.
bool connectPortNamed(const std::string& name);

// Stops the link, waits for its worker to end and releases it; nothing when there is no link.
void disconnectPort();
