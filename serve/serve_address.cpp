/*
 * Reads "[ADDR:]PORT" and writes the matching URL. parseServeAddress() splits off the host and
 * leaves the rest to portNumber(); serveUrl() puts back the brackets an IPv6 host lost there.
 */
#include "serve/serve_address.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr int highestPort = 65535;

std::optional<int> portNumber(std::string_view text) {
  // Digits alone, as from_chars would take a minus sign. A number too large for an int comes back
  // as an error below, and 65536 fails the range check.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port > highestPort) return std::nullopt;
  return port;
}

}  // namespace

std::optional<ServeAddress> parseServeAddress(std::string_view text) {
  ServeAddress address;
  std::string_view portText = text;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    // In "[::1]:80" `close` is 4, the host is "::1" and the port text starts at 6. "[]:80" and
    // "[::1]" are refused; the text in the brackets is not checked to be an address.
    if (close == std::string_view::npos || close == 1 || text.substr(close + 1, 1) != ":") return std::nullopt;
    address.host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    // An IPv6 address without brackets cannot be told from its port.
    if (colon == 0 || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    address.host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
  }
  const auto port = portNumber(portText);
  if (!port) return std::nullopt;
  address.port = *port;
  return address;
}

std::string serveUrl(const std::string& host, int port, const std::string& token) {
  const bool ipv6 = host.find(':') != std::string::npos;
  std::string url = "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  if (!token.empty()) url += "?token=" + token;
  return url;
}
