// Pieces of the URL parser shared by its source files (url.cc, url_host.cc). Not for other libraries:
// use morva-base/url.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/text.h"

namespace morva::base::url_internal {

// The end of input, for code that reads input one character at a time as an int.
inline constexpr int kEof = -1;


// The percent-encode sets of the URL Standard, each a superset of the one before it, plus the set used
// when a local file path becomes a URL path.
enum class EncodeSet : uint8_t {
  C0Control,     // C0 controls and everything above U+007E
  Fragment,      // + space " < > `
  Query,         // C0Control + space " # < >
  SpecialQuery,  // Query + '
  Path,          // Query + ? ^ ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] ^ |
  LocalPath,     // Path + % \ | so that any byte of a file name survives the round trip through a file URL
};

// Appends `byte`, percent-encoded when it is in `set`.
void percent_encode_byte(std::string& out, unsigned char byte, EncodeSet set);
// Appends each byte of `bytes`, percent-encoded when it is in `set` (UTF-8 percent-encoding of valid UTF-8).
void percent_encode(std::string& out, std::string_view bytes, EncodeSet set);

// The host parser: returns the serialised host (a domain, an IPv4 address, "[" IPv6 "]", or an opaque
// host when `is_opaque`). The error names what was wrong with the host.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace morva::base::url_internal
