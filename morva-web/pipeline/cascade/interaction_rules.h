// The records that the cascade stores on a live node: the rules kept apart per interaction state, and the
// node's computed style under each media condition.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace morva::web {

// The style changes one interaction state brings to a node. The cascade defines its fields.
struct StyleDiff {
  friend bool operator==(const StyleDiff&, const StyleDiff&) = default;
};

struct InteractionRules {
  std::optional<StyleDiff> hover;
  std::optional<StyleDiff> focus;
  std::optional<StyleDiff> focus_within;
  std::optional<StyleDiff> focus_visible;
  std::optional<StyleDiff> active;
  std::vector<std::pair<std::uint16_t, StyleDiff>> ancestor_hover;

  friend bool operator==(const InteractionRules&, const InteractionRules&) = default;
};

// A parsed media condition. The cascade defines its fields.
struct MediaCondition {
  friend bool operator==(const MediaCondition&, const MediaCondition&) = default;
};

}  // namespace morva::web
