// The live page's elements as a scene reads them between commits: the element tree with each element's view kind
// and computed style, and each element's laid-out box. Made after the page's layout changed, while a scene asks
// for it, so that reading it never borrows the page's document (a frame may be painting from it).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-css/shared_style.h"
#include "morva-ir/view_node.h"

namespace morva::scene {

// An entry of the runner's element rectangle table: a box in document coordinates and its stacking order.
struct ElementRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::int32_t order = 0;
};

struct PageElement {
  ir::ViewNodeKind kind = ir::ViewNodeKind::FlexContainer;
  std::vector<std::string> children;  // the element children's ids, in order
  css::SharedStyle style;             // shared with the page's node, never copied
};

struct PageSnapshot {
  // Changes whenever the snapshot is made again.
  std::uint64_t generation = 0;
  std::string root;  // the document node's id; ids are node ids in decimal
  std::unordered_map<std::string, PageElement> elements;
  std::unordered_map<std::string, ElementRect> rects;  // border boxes, document coordinates
};

}  // namespace morva::scene
