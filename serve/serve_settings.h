// What the web server is given to start: where it listens, the token it asks for, and how it
// learns the link's state for the page. Apart from the server itself, so that the answers and the
// viewer's session use it without the server's machinery.
#pragma once

#include <functional>
#include <string>

#include "serve/serve_address.h"

// What the page says about the link.
struct LinkView {
  std::string port;   // "COM1" or a device path; empty before any
  std::string state;  // "connected", "waiting" or "disconnected"
};

struct ServeSettings {
  ServeAddress address;
  // Checked on every request when not empty. When it is empty and an address the server is bound
  // to is off loopback, the server makes one.
  std::string token;
  std::function<LinkView()> linkView;
};
