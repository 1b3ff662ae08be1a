// Facts pushed into the document between commits: the viewport with the sticky translations that follow from
// it, and the natural sizes of decoded images, video frames and posters.
#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

// The box sticky positioning works with: the laid-out border box, else the node's own geometry.
Rect sticky_box(const ViewNode& node) {
  if (node.layout_fragment) return node.layout_fragment->border_rect;
  return Rect{node.x, node.y, node.width, node.height};
}

// One axis of sticky positioning: pushed by the start inset, then pulled back by the end inset, so the end
// inset wins. Comparisons with NaN are false, so a NaN leaves the axis unadjusted.
float sticky_axis(float position, float size, float scroll, float port, std::optional<float> start_inset,
                  std::optional<float> end_inset) {
  float translate = 0.0f;
  const float visible = position - scroll;
  if (start_inset && *start_inset > visible) translate = *start_inset - visible;
  if (end_inset) {
    const float end = size + visible + translate;
    const float limit = port - *end_inset;
    if (end > limit) translate -= end - limit;
  }
  return translate;
}

bool differs(float a, float b) { return !(a == b); }

}  // namespace

std::pair<float, float> sticky_translation(const ViewDocument& document, const ViewNode& node,
                                           const ViewportWindow& viewport, const ScrollOffsets& inner_scroll) {
  if (!node.sticky_scroll_container) return {0.0f, 0.0f};
  const NodeId container = *node.sticky_scroll_container;
  Rect box = sticky_box(node);
  float scroll_x = viewport.scroll_x;
  float scroll_y = viewport.scroll_y;
  float port_width = viewport.width;
  float port_height = viewport.height.value_or(0.0f);
  if (container != document.root) {
    const ViewNode* scroller = document.node(container);
    if (scroller == nullptr) return {0.0f, 0.0f};
    const Rect port = sticky_box(*scroller);
    const auto offset = inner_scroll.find(container);
    scroll_x = offset == inner_scroll.end() ? 0.0f : offset->second.first;
    scroll_y = offset == inner_scroll.end() ? 0.0f : offset->second.second;
    port_width = port.width;
    port_height = port.height;
    box.x -= port.x;
    box.y -= port.y;
  }
  const float ty = sticky_axis(box.y, box.height, scroll_y, port_height, node.sticky_top, node.sticky_bottom);
  const float tx = sticky_axis(box.x, box.width, scroll_x, port_width, node.sticky_left, node.sticky_right);
  return {tx, ty};
}

bool ViewDocument::set_viewport_window(float scroll_x, float scroll_y, float width, float height,
                                       const ScrollOffsets& inner_scroll) {
  viewport_window = ViewportWindow{scroll_x, scroll_y, width, height};
  bool changed = false;
  for (auto& [id, live] : nodes) {
    if (!live.sticky_scroll_container && live.sticky_translate_x == 0.0f && live.sticky_translate_y == 0.0f) {
      continue;  // not sticky and already at (0, 0): nothing to compute or change
    }
    const auto [tx, ty] = sticky_translation(*this, live, *viewport_window, inner_scroll);
    if (differs(tx, live.sticky_translate_x) || differs(ty, live.sticky_translate_y)) changed = true;
    live.sticky_translate_x = tx;
    live.sticky_translate_y = ty;
  }
  return changed;
}

bool ViewDocument::set_viewport_window_unscrolled(float scroll_x, float scroll_y, float width, float height) {
  return set_viewport_window(scroll_x, scroll_y, width, height, ScrollOffsets{});
}

std::size_t ViewDocument::set_image_natural_size(std::string_view url, float width, float height) {
  return set_natural_size_for_tag(url, width, height, TagKind::Img);
}

std::size_t ViewDocument::set_natural_size_for_tag(std::string_view url, float width, float height, TagKind tag) {
  // Every caller's guard in one place: a zero height would make the aspect ratio infinite.
  if (width <= 0.0f || height <= 0.0f) return 0;
  const float aspect_ratio = width / height;
  std::size_t updated = 0;
  for (auto& [id, live] : nodes) {
    if (live.tag != tag || !live.element_data || live.element_data->url != url) continue;
    live.element_data.make_mut().intrinsic = IntrinsicSize{width, height, aspect_ratio};
    live.computed_style.make_mut().aspect_ratio = aspect_ratio;
    ++updated;
  }
  return updated;
}

std::size_t ViewDocument::set_poster_natural_size(std::string_view url, float width, float height) {
  if (width <= 0.0f || height <= 0.0f) return 0;
  std::size_t updated = 0;
  for (auto& [id, live] : nodes) {
    if (live.tag != TagKind::Video || !live.element_data || live.element_data->poster != url) continue;
    live.element_data.make_mut().poster_intrinsic = IntrinsicSize{width, height, width / height};
    ++updated;
  }
  return updated;
}

}  // namespace morva::web
