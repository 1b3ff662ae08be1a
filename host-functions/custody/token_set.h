// The signed-in user's tokens as custody keeps them: compact JSON, keys in this order, all five always written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"

namespace morva::host {

struct TokenSet {
  std::string access_token;
  std::optional<std::string> refresh_token;  // written as null when absent; a missing key reads as absent
  base::json::Json id_claims;                // any JSON value; an object in practice
  std::vector<std::string> audiences;
  std::optional<std::uint64_t> expires_at_unix;  // Unix seconds; null when absent; negative or fractional refused

  friend bool operator==(const TokenSet&, const TokenSet&) = default;
};

[[nodiscard]] std::string token_set_text(const TokenSet& set);
// Unknown keys are ignored; a key given twice is refused. The failure is the reader's message.
[[nodiscard]] base::Result<TokenSet> read_token_set(std::string_view text);

}  // namespace morva::host
