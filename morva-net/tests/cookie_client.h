// Test support: an HTTP client that uses a cookie store the way the page loader's clients do, for the local
// test servers.
#pragma once

#include <string>
#include <vector>

#include "morva-net/cookie_store.h"

namespace morva::net::testing {

struct FetchResult {
  std::string error;  // empty when the transfer succeeded
  std::string body;
  std::vector<HttpHeader> headers;  // the response's headers, in order
};

// GETs `url` through a client attached to `jar`. The URL's host resolves to 127.0.0.1 and certificates go
// unchecked (the test servers' is self-signed). Each of `set_cookies` goes out as an "X-Set-Cookie" header,
// which the echo server answers with a Set-Cookie header of that value.
FetchResult fetch_with_jar(CookieJar& jar, const std::string& url, const std::vector<std::string>& set_cookies = {});

}  // namespace morva::net::testing
