// Universally unique identifiers (RFC 4122): the random version 4 a client takes as its identity, and the
// textual forms the push protocol reads and writes.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pollox {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // A new random identifier (version 4, RFC 4122 variant) from the system's secure generator.
  [[nodiscard]] static Uuid new_v4();
  // The standard textual forms: hyphenated (8-4-4-4-12), 32 plain digits, the hyphenated form in braces or
  // after "urn:uuid:"; hexadecimal digits of either case. Nothing for any other text.
  [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

  // The 36-character hyphenated form in lower case.
  [[nodiscard]] std::string to_string() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace pollox
