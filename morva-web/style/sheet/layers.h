// Cascade layers: the tree of the layers a sheet names ("@layer a, b;", "@layer a.b { }", anonymous
// "@layer { }") and the rank of each, which the cascade compares. Rules outside any layer sit in the root,
// whose rank is the largest of all, so unlayered normal declarations beat every layered one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::web {

// The rank of the root layer (rules outside any layer).
inline constexpr std::uint32_t kRootLayerRank = 4'294'967'295U;

// One tree per sheet construction. Node 0 is the root; a node's index never changes once created. Names are
// one dot-free segment each, compared byte for byte among the children of one node only.
struct LayerTree {
  struct Child {
    std::optional<std::string> name;  // none for an anonymous layer
    std::uint32_t index = 0;
    friend bool operator==(const Child&, const Child&) = default;
  };
  // Each node's direct sub-layers, in order of first mention.
  std::vector<std::vector<Child>> nodes{1};

  friend bool operator==(const LayerTree&, const LayerTree&) = default;
};

// The index of `parent`'s child named `name`, created when missing.
std::uint32_t child_layer(LayerTree& tree, std::uint32_t parent, std::string_view name);

// A new anonymous child of `parent`: every "@layer { }" block gets its own.
std::uint32_t anonymous_layer(LayerTree& tree, std::uint32_t parent);

// The layer a dotted name ("base.reset") names below `parent`, created segment by segment. Segments are
// trimmed; empty ones are not skipped ("a..b" has a layer with the empty name between a and b).
std::uint32_t resolve_layer_path(LayerTree& tree, std::uint32_t parent, std::string_view dotted_name);

// The cascade rank of every layer, by index: a layer ranks after all its sub-layers, siblings in order of
// first mention, and the root kRootLayerRank. "@layer base, theme; @layer base.reset { } @layer utils { }"
// ranks base.reset 0, base 1, theme 2, utils 3.
[[nodiscard]] std::vector<std::uint32_t> order_layers(const LayerTree& tree);

}  // namespace morva::web
