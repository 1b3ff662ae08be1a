// The URL parser and the setters of the URL object. Input: the URL text, then (after a NUL) an optional base URL,
// then any number of setter calls, each a NUL-separated part whose first byte picks the setter and whose rest is
// the value. What must hold: a parsed URL's serialisation parses again to the same serialisation, and so does
// the URL after every setter.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/url.h"

namespace {

using morva::base::Url;

// What parsing the href again gives by the URL standard. The standard is not idempotent in one place: changing
// the protocol of a special URL to "file" keeps a first path segment that is a drive letter written with "|"
// ("https://x/C|" becomes "file://x/C|"), which parsing the href again turns into "C:".
std::string reparsed_href(const Url& url) {
  std::string href = url.href();
  const std::string pathname = url.pathname();
  if (url.protocol() != "file:" || pathname.size() < 3 || pathname[0] != '/' || pathname[2] != '|' ||
      !std::isalpha(static_cast<unsigned char>(pathname[1])) || (pathname.size() > 3 && pathname[3] != '/')) {
    return href;
  }
  const std::size_t at = href.find(pathname, url.protocol().size() + 2 + url.host().size());
  if (at != std::string::npos) href[at + 2] = ':';
  return href;
}

void check_reparses(const Url& url, std::string_view after) {
  auto again = Url::parse(url.href());
  if (!again) morva::fuzz::fail(after, url.href(), "(does not parse)");
  morva::fuzz::check(again->href() == reparsed_href(url), after, url.href(), again->href());
  // The getters read the record; they must agree with the serialisation they came from.
  morva::fuzz::check(url.href().starts_with(url.protocol()), "protocol is the start of the href");
  (void)url.origin().serialize();
  (void)url.username(), (void)url.password(), (void)url.host(), (void)url.hostname(), (void)url.port();
  (void)url.pathname(), (void)url.search(), (void)url.hash();
}

void apply_setter(Url& url, std::string_view part) {
  if (part.empty()) return;
  const std::string_view value = part.substr(1);
  switch (static_cast<unsigned char>(part[0]) % 10) {
    case 0: (void)url.set_href(value); break;
    case 1: url.set_protocol(value); break;
    case 2: url.set_username(value); break;
    case 3: url.set_password(value); break;
    case 4: url.set_host(value); break;
    case 5: url.set_hostname(value); break;
    case 6: url.set_port(value); break;
    case 7: url.set_pathname(value); break;
    case 8: url.set_search(value); break;
    default: url.set_hash(value); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = morva::fuzz::split_parts(morva::fuzz::as_text(data, size));
  std::optional<Url> base;
  if (parts.size() > 1) {
    if (auto parsed = Url::parse(parts[1])) base = std::move(*parsed);
  }
  auto url = Url::parse(parts[0], base ? &*base : nullptr);
  morva::fuzz::check(Url::can_parse(parts[0], base ? &*base : nullptr) == url.has_value(),
                     "can_parse agrees with parse");
  if (!url) return 0;
  check_reparses(*url, "a parsed URL's href parses to itself");
  for (std::size_t i = 2; i < parts.size(); ++i) {
    apply_setter(*url, parts[i]);
    check_reparses(*url, "after a setter, the href parses to itself");
  }
  return 0;
}
