// The token that lets a browser in when the server is bound to more than loopback. It comes in
// the URL's query (?token=...) on the first load, and the page's answer sets it as a cookie, so
// that the page's own requests (the live stream, the saved picture) carry it without the query.
#pragma once

#include <string>
#include <string_view>

inline constexpr char tokenCookieName[] = "morqa-token";
inline constexpr char tokenQueryName[] = "token";

// 128 random bits as 32 hex digits.
std::string makeAccessToken();

// A token a user gives (--serve-token) must go into a URL and a cookie as it is: 1 to 128 of
// A-Z, a-z, 0-9, '-', '.', '_' and '~'.
bool isValidToken(std::string_view token);

// The token's value in a Cookie header, or empty.
std::string tokenInCookies(std::string_view cookieHeader);

// Compares in a time that does not tell how much of `given` was right.
bool tokensMatch(std::string_view given, std::string_view token);
