// URLs as the WHATWG URL Standard defines them: parsing against an optional base, serialising,
// component getters and setters (the API of the URL object), origins, and file URLs for local paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::base {

// The origin of a URL: a tuple (scheme, host, port) or an opaque origin.
struct Origin {
  bool opaque = true;
  std::string scheme;
  std::string host;  // serialised host
  std::optional<uint16_t> port;
  // An opaque origin's identity: unique within the process for every origin `new_opaque` makes (0 for one made
  // otherwise, which is equal to no origin).
  uint64_t opaque_id = 0;

  // A new opaque origin, distinct from every other one of the process.
  [[nodiscard]] static Origin new_opaque();

  // "null" for an opaque origin, else scheme "://" host [":" port].
  [[nodiscard]] std::string serialize() const;
  // Same origin: two tuple origins with equal parts, or an opaque origin and itself (or a copy of it).
  [[nodiscard]] bool same_origin(const Origin& other) const;
};

// The origin as a key: a tuple origin's ASCII serialisation, an opaque one "opaque:" followed by its id.
[[nodiscard]] std::string origin_key(const Origin& origin);

class Url {
 public:
  // The basic URL parser with no state override. Fails with "invalid URL" (and a cause naming the reason)
  // when the input is not a valid URL string relative to `base`.
  [[nodiscard]] static Result<Url> parse(std::string_view input, const Url* base = nullptr);
  [[nodiscard]] static Result<Url> parse(std::string_view input, std::string_view base);
  [[nodiscard]] static bool can_parse(std::string_view input, const Url* base = nullptr);

  // A file URL for an absolute local path ("/tmp/a b" gives "file:///tmp/a%20b").
  [[nodiscard]] static Result<Url> from_file_path(std::string_view absolute_path);
  // The local path of a file URL, percent-decoded; fails for other schemes or a non-local host.
  [[nodiscard]] Result<std::string> to_file_path() const;

  // The serialisation (the href), with or without the fragment.
  [[nodiscard]] const std::string& href() const { return serialized_; }
  [[nodiscard]] std::string serialize(bool exclude_fragment = false) const;

  // Getters as the URL object gives them.
  [[nodiscard]] std::string protocol() const;  // scheme + ":"
  [[nodiscard]] std::string username() const;
  [[nodiscard]] std::string password() const;
  [[nodiscard]] std::string host() const;      // host[:port]
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port() const;
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const;    // "" or "?" + query
  [[nodiscard]] std::string hash() const;      // "" or "#" + fragment
  [[nodiscard]] Origin origin() const;

  // Setters as the URL object applies them: invalid values are ignored, as the standard says.
  // set_href fails (leaving the URL unchanged) when the value does not parse.
  Result<void> set_href(std::string_view value);
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  // Raw record parts.
  [[nodiscard]] const std::string& scheme() const { return scheme_; }
  [[nodiscard]] bool has_host() const { return host_.has_value(); }
  [[nodiscard]] std::optional<uint16_t> port_number() const { return port_; }
  [[nodiscard]] bool is_special() const;
  [[nodiscard]] bool has_opaque_path() const { return opaque_path_; }
  [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
  [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }

  friend bool operator==(const Url& a, const Url& b) { return a.serialized_ == b.serialized_; }

 private:
  friend class UrlParser;
  void reserialize();

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host; empty string is the empty host
  std::optional<uint16_t> port_;
  bool opaque_path_ = false;
  std::vector<std::string> path_;    // segments; an opaque path is the single element
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string serialized_;
};

// The default port of a special scheme, if any.
[[nodiscard]] std::optional<uint16_t> default_port(std::string_view scheme);

// Percent-decodes bytes ("%41" becomes "A"; malformed sequences are kept as they are).
[[nodiscard]] std::string percent_decode(std::string_view input);

// Standard Base64 (RFC 4648, "+" and "/") with its canonical padding, as data URLs and integrity metadata
// carry it; nothing for any other text.
[[nodiscard]] std::optional<std::string> decode_base64_strict(std::string_view text);
// The same form written: every three bytes as four characters, the last group padded with "=".
[[nodiscard]] std::string encode_base64(std::string_view bytes);

// Whether `text` parses as a URL whose scheme is http or https.
[[nodiscard]] bool is_http_url(std::string_view text);

// Whether a page at `url` may count as a secure context by its origin: https, or http on a loopback host (an IPv4
// address whose first octet is 127, the IPv6 loopback address, "localhost" or a name ending in ".localhost",
// trailing dots ignored). Every other scheme is not.
[[nodiscard]] bool is_secure_origin(const Url& url);

}  // namespace morva::base
