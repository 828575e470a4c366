// The parts of a request's target ("/path?name=value&...") the server routes and checks by.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path, before any '?'.
std::string_view targetPath(std::string_view target);

// The value of the query's first `name`, %XX escapes and '+' decoded; nothing when the query has
// no `name`.
std::optional<std::string> queryValue(std::string_view target, std::string_view name);
