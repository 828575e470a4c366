// A request's head as Boost.Beast parses it: the body is never read, so that a request with one
// is answered and its connection closed.
#pragma once

#include <boost/beast/http.hpp>

namespace http = boost::beast::http;

using RequestParser = http::request_parser<http::empty_body>;
