// Whether a URL names this machine: plain-text traffic to such a host never leaves it.
#pragma once

#include "morva-base/url.h"

namespace morva::base {

// The URL's host is this machine's loopback interface: "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6
// address ::1.
[[nodiscard]] bool is_loopback_host(const Url& url);

}  // namespace morva::base
