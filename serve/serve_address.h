// Where --serve listens, given as "[ADDR:]PORT" (an IPv6 address in brackets): the address is
// 127.0.0.1 unless given, and port 0 takes any free port. ADDR may be a name: the server listens
// on every address it resolves to, and asks for an access token when any of them is off loopback.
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

// "http://HOST:PORT/", with "?token=TOKEN" when there is a token.
std::string serveUrl(const std::string& host, int port, const std::string& token);
