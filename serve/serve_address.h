// Where --serve listens, given as "[ADDR:]PORT" (an IPv6 address in brackets): the address is
// 127.0.0.1 unless given, and port 0 takes any free port. An address other than loopback lets
// other computers in, which is why the server then asks for an access token.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr char defaultServeHost[] = "127.0.0.1";

struct ServeAddress {
  std::string host = defaultServeHost;
  int port = 0;

  bool operator==(const ServeAddress&) const = default;
};

// Nothing when `text` is not "[ADDR:]PORT" with PORT from 0 to 65535.
std::optional<ServeAddress> parseServeAddress(std::string_view text);

// 127.0.0.0/8, ::1 and localhost: addresses no other computer reaches.
bool isLoopbackHost(std::string_view host);

// "http://HOST:PORT/", with "?token=TOKEN" when there is a token.
std::string serveUrl(const std::string& host, int port, const std::string& token);
