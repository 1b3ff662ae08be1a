// The document of a precompiled view as the window runner holds it once the view is hydrated: its nodes in stored
// order, each with its kind, its id text, its attributes and props, its text and click action, its children's id
// texts and its computed style, and a map from id text to node. A page runtime built over a view (no live web
// document) reads it to know the view's nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/shared_style.h"
#include "morva-ir/view_node.h"

namespace morva::scene {

struct SceneNode {
  ir::ViewNodeKind kind = ir::ViewNodeKind::FlexContainer;
  std::string id;
  std::map<std::string, ir::AttrValue, std::less<>> attributes;
  std::map<std::string, ir::AttrValue, std::less<>> props;
  std::optional<std::string> text;
  std::optional<std::string> click_action;
  std::vector<std::string> children;
  css::SharedStyle style;
};

struct SceneDocument {
  std::vector<SceneNode> nodes;
  // Id text to the node's index in `nodes`.
  std::map<std::string, std::size_t, std::less<>> by_id;

  [[nodiscard]] const SceneNode* node(std::string_view id) const {
    const auto at = by_id.find(id);
    return at == by_id.end() ? nullptr : &nodes[at->second];
  }
};

}  // namespace morva::scene
