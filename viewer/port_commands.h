// The keyboard's port commands and the one serial link the viewer owns.
#pragma once

// port 1 to 8 opens COM1 to COM8.
void connectPort(int port);
void disconnectPort();
