/*
 * Makes access tokens, checks the form of a given one, finds one in a Cookie header and compares
 * two. Nothing is kept between calls. tokenInCookies returns the value as it stands, without the
 * check isValidToken makes.
 */
#include "serve/access_token.h"

#include <algorithm>
#include <random>

namespace {

constexpr std::size_t longestToken = 128;
constexpr int randomWords = 4;  // of 32 bits each

}  // namespace

std::string makeAccessToken() {
  static constexpr char hexDigits[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  for (int word = 0; word < randomWords; ++word) {
    const std::uint32_t bits = source();
    // Highest four bits first, leading zeros kept: 0x0000002a gives "0000002a", so the length is
    // the same for every token.
    for (int shift = 28; shift >= 0; shift -= 4) token += hexDigits[(bits >> shift) & 0xF];
  }
  return token;
}

bool isValidToken(std::string_view token) {
  const auto urlSafe = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  };
  return !token.empty() && token.size() <= longestToken && std::all_of(token.begin(), token.end(), urlSafe);
}

std::string tokenInCookies(std::string_view cookieHeader) {
  const std::string_view wanted = tokenCookieName;
  while (!cookieHeader.empty()) {
    const std::size_t end = std::min(cookieHeader.find(';'), cookieHeader.size());
    std::string_view cookie = cookieHeader.substr(0, end);
    // Without a ';' end is already the header's size; clipping end + 1 keeps the removal inside
    // the view and lets the loop finish.
    cookieHeader.remove_prefix(std::min(end + 1, cookieHeader.size()));
    while (cookie.starts_with(' ')) cookie.remove_prefix(1);
    // The '=' must follow at once, so "morqa-token2=x" is passed over.
    if (cookie.starts_with(wanted) && cookie.substr(wanted.size(), 1) == "=")
      return std::string(cookie.substr(wanted.size() + 1));
  }
  return {};
}

bool tokensMatch(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t at = 0; at < token.size(); ++at) difference |= static_cast<unsigned char>(given[at] ^ token[at]);
  return difference == 0;
}
