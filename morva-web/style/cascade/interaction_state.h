// The interaction flags of one element, as selector matching tests them (:hover, :focus and the like).
#pragma once

#include <cstdint>
#include <optional>

namespace morva::web {

using NodeId = std::uint32_t;

struct InteractionState {
  bool hovered = false;
  bool focused = false;
  bool focus_within = false;
  bool focus_visible = false;
  bool active = false;
  // Read by the interaction restyle; selector matching does not read it.
  bool disabled = false;
  // An element that counts as hovered together with all its ancestors.
  std::optional<NodeId> hover_anchor;
  // An element that counts as focused-within together with all its ancestors (a script's selector query
  // under the page's focus).
  std::optional<NodeId> focus_anchor;

  friend bool operator==(const InteractionState&, const InteractionState&) = default;
};

}  // namespace morva::web
