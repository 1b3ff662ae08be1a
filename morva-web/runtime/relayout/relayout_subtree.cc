#include "morva-web/runtime/relayout/relayout_subtree.h"

#include <spdlog/logger.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/preferred_width.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/divergence_trace.h"
#include "morva-web/runtime/relayout/layout_subtree.h"

namespace morva::web {
namespace {

constexpr float kCloseEnough = 1e-4f;

const css::ComputedStyle& style_of(const ViewNode& node) { return node.computed_style; }

bool is_absolutely_positioned(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

// Absent and auto are alike; any other value (a length, percentage, calc sum or content keyword) is set.
bool is_set(const std::optional<css::LengthPercentageAuto>& value) {
  return value && value->kind != css::LengthPercentageAuto::Kind::Auto;
}

// A length, percentage or calc sum against `basis`; none for anything else.
std::optional<float> definite(const std::optional<css::LengthPercentageAuto>& value, float basis, float font_size) {
  using Kind = css::LengthPercentageAuto::Kind;
  if (!value || (value->kind != Kind::Length && value->kind != Kind::Percentage && value->kind != Kind::Calc)) {
    return std::nullopt;
  }
  return definite_size(value, basis, font_size);
}

// The debug lines that open and close one relayout, naming its root.
class RelayoutSpan {
 public:
  RelayoutSpan(spdlog::logger& log, NodeId root) : log_(log), root_(root) {
    log_.debug("relayout_subtree{{root=NodeId({})}}: enter", root_);
  }
  ~RelayoutSpan() { log_.debug("relayout_subtree{{root=NodeId({})}}: exit", root_); }
  RelayoutSpan(const RelayoutSpan&) = delete;
  RelayoutSpan& operator=(const RelayoutSpan&) = delete;

 private:
  spdlog::logger& log_;
  NodeId root_;
};

SubtreeRelayoutOutcome fallback() { return {NodeIdSet{}, true}; }

// The size pass's tables, kept from one subtree layout to the next on this thread: a commit lays out small
// subtrees again and again, and refilling emptied tables allocates nothing. Tables grown past a large subtree
// are given back, so one large layout does not keep its memory for good; a layout that runs while the tables
// are in use (none does today) gets tables of its own.
class KeptTables {
 public:
  KeptTables() : owned_(!in_use_) {
    if (owned_) in_use_ = true;
  }
  ~KeptTables() {
    if (!owned_) return;
    in_use_ = false;
    if (kept_.output.box_rects.size() > kMaxKeptBoxes) kept_ = SizePassTables{};
  }
  KeptTables(const KeptTables&) = delete;
  KeptTables& operator=(const KeptTables&) = delete;

  [[nodiscard]] SizePassTables& tables() { return owned_ ? kept_ : own_; }

 private:
  static constexpr std::size_t kMaxKeptBoxes = 8192;
  static thread_local SizePassTables kept_;
  static thread_local bool in_use_;
  bool owned_;
  SizePassTables own_;
};
thread_local SizePassTables KeptTables::kept_;
thread_local bool KeptTables::in_use_ = false;

// The sizes one relayout hands to the size pass and to the position pass.
struct AvailableSize {
  float width = 0.0f;                // W: the root's border-box width
  std::optional<float> height;       // H: the available height, none when the content decides
  float box_height = 0.0f;           // R: the height the root's box is given
  float horizontal_margins = 0.0f;   // the size pass lays the root's margin box out, W plus these
};

// An absolutely positioned root: its width and height from its insets against the viewport where both are set,
// else from its previous box or what its content wants.
AvailableSize positioned_root_size(const ViewDocument& document, const PaintTable& paint, NodeId root,
                                   const NodeGeometry& node, float vw, float vh, const TextMeasurer& measurer) {
  ViewDocumentLayoutHost host = build_subtree_host(document.nodes, root);
  host.set_shown_texts(shown_texts(paint));
  const css::ComputedStyle& style = host.computed_style(root);
  const float font_size = style.font.size;
  const ResolvedSides margin = resolved_margin(style);
  AvailableSize size;
  size.horizontal_margins = margin[3].resolve(vw) + margin[1].resolve(vw);
  if (is_set(style.width)) {
    size.width = node.width != 0.0f ? node.width : positioned_root_width(host, root, vw, measurer);
  } else if (const auto left = definite(style.left, vw, font_size), right = definite(style.right, vw, font_size);
             left && right) {
    size.width = max_length(max_length(vw - *left - *right - size.horizontal_margins, 0.0f), 1.0f);
  } else {
    size.width = positioned_root_width(host, root, vw, measurer);
  }
  if (is_set(style.height)) {
    size.box_height = node.height != 0.0f ? node.height : vh;
    size.height = size.box_height;
  } else if (const auto top = definite(style.top, vh, font_size), bottom = definite(style.bottom, vh, font_size);
             top && bottom) {
    size.box_height = max_length(max_length(vh - *top - *bottom - margin[0].resolve(vw) - margin[2].resolve(vw), 0.0f), 1.0f);
    size.height = size.box_height;
  } else {
    size.box_height = node.height != 0.0f ? node.height : vh;
  }
  return size;
}


bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x - kCloseEnough && inner.y >= outer.y - kCloseEnough &&
         inner.x + inner.width <= outer.x + outer.width + kCloseEnough &&
         inner.y + inner.height <= outer.y + outer.height + kCloseEnough;
}

Rect padding_box(const NodeGeometry& node) {
  return node.layout_fragment ? node.layout_fragment->padding_rect : Rect{node.x, node.y, node.width, node.height};
}

// The padding box whose scroll range an absolutely positioned node counts in: its nearest scroll container's,
// else the document root's, which the document scrolls over at least as far as the viewport reaches.
std::optional<Rect> scroll_range_box(const ViewDocument& document, const ViewNode& node, float vw, float vh) {
  const auto scrolls = [](css::OverflowKind kind) {
    return kind == css::OverflowKind::Hidden || kind == css::OverflowKind::Scroll || kind == css::OverflowKind::Auto;
  };
  std::size_t steps = 0;
  for (std::optional<NodeId> up = node.parent; up && steps <= document.nodes.size(); ++steps) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) break;
    const css::ComputedStyle& style = style_of(*ancestor);
    if (scrolls(style.overflow.x) || scrolls(style.overflow.y)) return padding_box(geometry(document, *up));
    up = ancestor->parent;
  }
  const ViewNode* top = document.node(document.root);
  if (top == nullptr) return std::nullopt;
  const Rect root = padding_box(geometry(document, document.root));
  const float left = min_length(root.x, 0.0f);
  const float upper = min_length(root.y, 0.0f);
  return Rect{left, upper, max_length(root.x + root.width, vw) - left, max_length(root.y + root.height, vh) - upper};
}

// Whether a box between `node` and `root` (`root` included) contains absolutely positioned boxes. Asked of
// the few absolutely positioned boxes a walk meets, not of every node on its way down.
bool contained_below(const ViewDocument& document, const ViewNode& root, const ViewNode& node) {
  std::size_t steps = 0;
  for (std::optional<NodeId> up = node.parent; up && steps <= document.nodes.size(); ++steps) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) return false;
    if (establishes_containing_block(style_of(*ancestor))) return true;
    if (*up == root.node_id) return false;
    up = ancestor->parent;
  }
  return false;
}

}  // namespace

float positioned_root_width(const LayoutHost& host, NodeId root, float available_width, const TextMeasurer& measurer) {
  const css::ComputedStyle& style = host.computed_style(root);
  const float a = available_width;
  const ResolvedSides padding = resolved_padding(style);
  const float frame = visible_border_width(style.border.right) + visible_border_width(style.border.left) +
                      padding[3].resolve(a) + padding[1].resolve(a);
  const bool content_box = style.box_sizing == css::BoxSizing::ContentBox;
  const float font_size = style.font.size;
  float wanted = 0.0f;
  if (const std::optional<float> width = definite(style.width, a, font_size)) {
    wanted = *width + (content_box ? frame : 0.0f);
  } else {
    LayoutMaps scratch;
    wanted = preferred_width(host, root, a, measurer, scratch) + frame;
  }
  float minimum = definite(style.min_width, a, font_size).value_or(0.0f);
  float maximum = definite(style.max_width, a, font_size).value_or(std::numeric_limits<float>::infinity());
  if (content_box) {
    minimum += frame;
    maximum += frame;
  }
  const float used = max_length(max_length(min_length(wanted, maximum), minimum), 0.0f);
  return max_length(min_length(a, used), 1.0f);
}

SubtreeRelayoutOutcome relayout_subtree(ViewDocument& document, PaintTable& paint, NodeId root, float viewport_width,
                                        float viewport_height, const TextMeasurer& measurer, float shift_x,
                                        float shift_y, PaintOrderInputs order_inputs) {
  spdlog::logger& log = base::logger(kRelayoutLogger);
  const RelayoutSpan span(log, root);
  const ViewNode* node = document.node(root);
  if (node == nullptr) {
    log.warn("relayout_subtree: layout root NodeId({}) not in ViewDocument", root);
    return fallback();
  }
  const NodeGeometry& before = geometry(document, root);
  const Rect previous{before.x, before.y, before.width, before.height};
  const float vw = max_length(viewport_width, 1.0f);
  const float vh = max_length(viewport_height, 1.0f);
  const bool absolute = is_absolutely_positioned(style_of(*node));

  AvailableSize size;
  if (absolute) {
    size = positioned_root_size(document, paint, root, before, vw, vh, measurer);
  } else {
    if (previous.width == 0.0f && previous.height == 0.0f) {
      log.debug("relayout_subtree: layout root NodeId({}) has zero dimensions \u2014 fallback", root);
      return fallback();
    }
    size.width = previous.width;
    // Only a fixed height is definite for the content: one that follows the content must come out of it, for
    // a flex or grid container would take the old height as its own.
    const std::optional<css::LengthPercentageAuto>& height = style_of(*node).height;
    if (height && height->kind == css::LengthPercentageAuto::Kind::Length) size.height = previous.height;
    size.box_height = previous.height;
    // The size pass lays out the root's margin box: given only the border box, a root with side margins would
    // come out narrower than it is and ask for the whole document every time.
    if (before.layout_fragment) {
      const float margins = before.layout_fragment->margin_rect.width - before.layout_fragment->border_rect.width;
      if (std::isfinite(margins)) size.horizontal_margins = margins;
    }
  }
  if (holds_box_placed_outside(document, *node, false)) {
    log.debug("relayout_subtree: subtree contains a box positioned against an outer containing block \u2014 fallback");
    return fallback();
  }

  KeptTables kept;
  SizePassTables& tables = kept.tables();
  {
    ViewDocumentLayoutHost host = build_subtree_host(document.nodes, root);
    host.set_shown_texts(shown_texts(paint));
    compute_sizes(host, size.width + size.horizontal_margins, size.height, measurer, tables);
  }
  SubtreeLayoutOutcome laid_out = layout_subtree(document, paint, root,
                                                 {previous.x + shift_x, previous.y + shift_y, size.width,
                                                  size.box_height},
                                                 viewport_width, viewport_height, tables.output,
                                                 PayloadScope::SubtreeAndAncestors, order_inputs);

  check_layout_divergence(document, "relayout-post root=NodeId(" + std::to_string(root) + ")");

  bool needs_full_layout = laid_out.root_size_changed;
  if (!absolute) {
    // A box laid out in its own way (a table at the width its columns need) may be written at another size
    // than the one it was given.
    const NodeGeometry& placed = geometry(document, root);
    needs_full_layout = needs_full_layout || !(std::fabs(placed.width - previous.width) <= kCloseEnough) ||
                        !(std::fabs(placed.height - previous.height) <= kCloseEnough);
  } else {
    // An absolutely positioned box never changes its ancestors' layout, but it counts in its scroll container's
    // scroll range: a new size reaching outside that container's padding box (or an old one that did) leaves
    // the range stale.
    needs_full_layout = false;
    const ViewNode& after = *document.node(root);
    const NodeGeometry& placed = geometry(document, root);
    const Rect now{placed.x, placed.y, placed.width, placed.height};
    const bool resized = !(std::fabs(now.width - previous.width) <= kCloseEnough) ||
                         !(std::fabs(now.height - previous.height) <= kCloseEnough);
    if (resized && style_of(after).position == css::PositionKind::Absolute) {
      const std::optional<Rect> range = scroll_range_box(document, after, vw, vh);
      needs_full_layout = range && (!contains(*range, previous) || !contains(*range, now));
    }
    // A width that follows the content was measured here against the viewport, not against the box's containing
    // block, which only a whole layout knows: a new width is trusted only when the old one was kept.
    const css::ComputedStyle& placed_style = style_of(after);
    const bool width_follows_content =
        !is_set(placed_style.width) && !(definite(placed_style.left, vw, placed_style.font.size) &&
                                         definite(placed_style.right, vw, placed_style.font.size));
    if (width_follows_content && !(std::fabs(now.width - previous.width) <= kCloseEnough)) needs_full_layout = true;
  }
  return {std::move(laid_out.changed_nodes), needs_full_layout};
}

bool holds_box_placed_outside(const ViewDocument& document, const ViewNode& root, bool floats_and_sticky) {
  std::vector<NodeId> pending;
  return holds_box_placed_outside(document, root, floats_and_sticky, pending);
}

bool holds_box_placed_outside(const ViewDocument& document, const ViewNode& root, bool floats_and_sticky,
                              std::vector<NodeId>& pending, std::vector<NodeId>* walked,
                              std::vector<std::size_t>* clipped) {
  pending.assign(root.children.begin(), root.children.end());
  std::size_t visited = 0;
  // The walk goes depth first: the subtree below the outermost clipping box met is left once the list is back to
  // the length it had before that box's children went on it.
  constexpr std::size_t kOutside = std::numeric_limits<std::size_t>::max();
  const bool track_clips = walked != nullptr && clipped != nullptr;
  std::size_t clip_floor = track_clips && clips_overflow(geometry(document, root.node_id)) ? 0 : kOutside;
  while (!pending.empty()) {
    if (clip_floor != kOutside && pending.size() <= clip_floor) clip_floor = kOutside;
    const NodeId id = pending.back();
    pending.pop_back();
    const ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    if (walked != nullptr) {
      if (track_clips && clip_floor != kOutside) clipped->push_back(walked->size());
      walked->push_back(id);
    }
    const css::ComputedStyle& style = style_of(*node);
    if (style.position == css::PositionKind::Fixed) return true;
    const bool box = node->kind.is_element() && style.display != css::Display::None;
    if (box && style.position == css::PositionKind::Absolute && !contained_below(document, root, *node)) return true;
    if (box && floats_and_sticky &&
        (style.float_ != css::Float::None || style.position == css::PositionKind::Sticky)) {
      return true;
    }
    if (++visited > document.nodes.size()) break;  // children lists in a cycle
    if (track_clips && clip_floor == kOutside && !node->children.empty() && clips_overflow(geometry(document, id))) {
      clip_floor = pending.size();
    }
    pending.insert(pending.end(), node->children.begin(), node->children.end());
  }
  return false;
}

}  // namespace morva::web
