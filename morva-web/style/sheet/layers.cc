/*
 * Grows the layer tree while names are met and ranks it afterwards. A layer's index is its
 * position in `nodes`, so nodes are only ever appended. order_layers ranks the tree as it stands,
 * and a layer added later can shift those ranks, so it belongs after the last insertion.
 */
#include "morva-web/style/sheet/layers.h"

#include <utility>

#include "morva-web/util/text.h"

namespace morva::web {
namespace {

std::uint32_t add_node(LayerTree& tree, std::uint32_t parent, std::optional<std::string> name) {
  const auto index = static_cast<std::uint32_t>(tree.nodes.size());
  // Appending can move the inner vectors, so nodes[parent] is looked up only afterwards.
  tree.nodes.emplace_back();
  tree.nodes[parent].push_back({std::move(name), index});
  return index;
}

}  // namespace

std::uint32_t child_layer(LayerTree& tree, std::uint32_t parent, std::string_view name) {
  for (const LayerTree::Child& child : tree.nodes[parent]) {
    // Anonymous layers have no name to match, so they are never reused.
    if (child.name && *child.name == name) return child.index;
  }
  return add_node(tree, parent, std::string(name));
}

std::uint32_t anonymous_layer(LayerTree& tree, std::uint32_t parent) { return add_node(tree, parent, std::nullopt); }

std::uint32_t resolve_layer_path(LayerTree& tree, std::uint32_t parent, std::string_view dotted_name) {
  std::uint32_t current = parent;
  while (true) {
    const std::size_t dot = dotted_name.find('.');
    current = child_layer(tree, current, trim_white_space(dotted_name.substr(0, dot)));
    if (dot == std::string_view::npos) return current;
    dotted_name.remove_prefix(dot + 1);
  }
}

std::vector<std::uint32_t> order_layers(const LayerTree& tree) {
  std::vector<std::uint32_t> ranks(tree.nodes.size(), 0);
  // Post-order with an explicit stack: a node is ranked once all its children are.
  std::vector<std::pair<std::uint32_t, bool>> stack{{0, false}};
  std::uint32_t next_rank = 0;
  while (!stack.empty()) {
    const auto [node, visited] = stack.back();
    stack.pop_back();
    if (visited) {
      ranks[node] = next_rank++;
      continue;
    }
    // Goes back below its children and is therefore popped after them.
    stack.emplace_back(node, true);
    const auto& children = tree.nodes[node];
    // Pushed in reverse so that the first-mentioned child is popped first.
    for (auto child = children.rbegin(); child != children.rend(); ++child) stack.emplace_back(child->index, false);
  }
  // Replaces the rank the walk gave the root.
  ranks[0] = kRootLayerRank;
  return ranks;
}

}  // namespace morva::web
