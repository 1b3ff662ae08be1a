/*
 * Answers what page scripts ask about layout: where a node's box stands in the viewport, how far
 * it scrolls and how its computed style reads as text. A whole build places every node into the
 * rect cache and the geometry slots, an update replaces the named nodes, and the on-demand refill
 * leaves a callback that places a node when asked. All of them take the script-set scroll offsets
 * out of the old records before replacing these, since the records are where the offsets are kept.
 * DocumentScrollingArea separately follows the document's extent from one commit to the next.
 */
#include "morva-scene/page/services/document_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "morva-css/values/math_length_text.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/style/apply/transform.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/style/values/lengths.h"

namespace morva::scene {

namespace {

constexpr float kZeroTolerance = 1.1920929e-7f;

bool is_fixed(const web::ViewNode& node) { return node.computed_style->position == css::PositionKind::Fixed; }

// The separate translate, rotate and scale properties count like the transform list, since each
// can move the box on its own.
bool has_transform(const css::ComputedStyle& style) {
  return !style.transform.empty() || style.translate || style.rotate || style.scale;
}

// The rectangles a script's metrics come from: border box, padding box and scrollable overflow.
struct LayoutRects {
  base::Rect border, padding, overflow;
};
// Without a fragment one box stands for all three rectangles, so the node has no border band and
// scroll_extent finds nothing to scroll.
LayoutRects node_layout_rects(const web::NodeGeometry& placed) {
  if (placed.layout_fragment) {
    const web::Fragment& f = *placed.layout_fragment;
    return {f.border_rect, f.padding_rect, f.scrollable_overflow};
  }
  const base::Rect box{placed.x, placed.y, placed.width, placed.height};
  return {box, box, box};
}

// ---- Style texts.

std::string keyword_text(std::string_view json_name) {
  // The style names spell words with underscores where CSS uses hyphens: "inline_block" becomes
  // "inline-block".
  std::string text(json_name);
  std::ranges::replace(text, '_', '-');
  return text;
}

template <class E>
std::string keyword(E value) {
  return keyword_text(css::keyword_name(value));
}

std::string px_text(float value) {
  if (std::fabs(value) < kZeroTolerance) return "0px";
  return style_number_text(value) + "px";
}

// What relative lengths resolve against: the node's own font size and the viewport.
struct LengthContext {
  float font_size = 16;
  web::Viewport viewport;
};

std::string length_text(const css::Length& length, const LengthContext& context) {
  // Lengths read back in px as computed, whatever unit the sheet wrote them in.
  return px_text(web::length_px(length.unit, length.value, context.font_size, context.viewport));
}

// Leaves out a part that is exactly zero: 50 and 0 give "50%", 0 and 10 give "10px", 50 and 10
// give "calc(50% + 10px)". With both zero the first test wins and gives "0px".
std::string linear_text(float percentage, float px) {
  if (percentage == 0.0f) return px_text(px);
  if (px == 0.0f) return style_number_text(percentage) + "%";
  return "calc(" + style_number_text(percentage) + "% + " + px_text(px) + ")";
}

// A calc() as its percentage and px parts, or the min()/max()/clamp() expression it names.
template <typename Value>
std::string calc_text(const Value& value) {
  // A non-zero math value names an expression; linear_text is passed along to write its linear
  // terms.
  if (value.math != 0) return css::math_length_text(value.math, linear_text);
  // Both parts are kept here even when one is zero: 0% and 10 read "calc(0% + 10px)".
  return "calc(" + style_number_text(value.percentage) + "% + " + px_text(value.length_px) + ")";
}

std::string length_percentage_text(const css::LengthPercentage& value, const LengthContext& context) {
  using K = css::LengthPercentage::Kind;
  switch (value.kind) {
    case K::Length: return length_text(value.length, context);
    case K::Percentage: return style_number_text(value.percentage) + "%";
    case K::Calc: return calc_text(value);
  }
  return "0px";
}

std::string length_percentage_auto_text(const css::LengthPercentageAuto& value, const LengthContext& context) {
  using K = css::LengthPercentageAuto::Kind;
  switch (value.kind) {
    case K::Length: return length_text(value.length, context);
    case K::Percentage: return style_number_text(value.percentage) + "%";
    case K::Calc: return calc_text(value);
    case K::FitContent: return "fit-content";
    case K::MaxContent: return "max-content";
    case K::MinContent: return "min-content";
    case K::Auto: return "auto";
  }
  return "auto";
}

// Opaque colours use the rgb() form. Otherwise the alpha byte is turned into a fraction: 128 is
// 128 / 255, which reads "0.502".
std::string color_text(const css::Color& color) {
  char text[64];
  if (color.a == 255) {
    std::snprintf(text, sizeof text, "rgb(%u, %u, %u)", color.r, color.g, color.b);
    return text;
  }
  std::snprintf(text, sizeof text, "rgba(%u, %u, %u, ", color.r, color.g, color.b);
  return text + style_number_text(static_cast<float>(color.a) / 255.0f) + ")";
}

// The functions are written in list order and not folded into one matrix, so a rotation reads back
// as its angle. An empty list reads "none".
std::string transform_text(const std::vector<css::TransformFunction>& list, const LengthContext& context) {
  if (list.empty()) return "none";
  std::string out;
  for (const css::TransformFunction& f : list) {
    if (!out.empty()) out += ' ';
    using K = css::TransformFunction::Kind;
    switch (f.kind) {
      case K::Translate:
        // Each axis keeps its own unit, so a percentage translation stays a percentage and is not
        // resolved against the box.
        out += "translate(" + length_percentage_text(f.translate_x, context) + ", " +
               length_percentage_text(f.translate_y, context) + ")";
        break;
      case K::Scale: out += "scale(" + style_number_text(f.scale_x) + ", " + style_number_text(f.scale_y) + ")"; break;
      case K::Rotate: out += "rotate(" + style_number_text(web::angle_degrees(f.angle)) + "deg)"; break;
      case K::SkewX: out += "skewX(" + style_number_text(web::angle_degrees(f.angle)) + "deg)"; break;
      case K::SkewY: out += "skewY(" + style_number_text(web::angle_degrees(f.angle)) + "deg)"; break;
      case K::Matrix: {
        out += "matrix(";
        // The separator goes before every element but the first.
        for (std::size_t i = 0; i < f.matrix.size(); ++i) out += (i ? ", " : "") + style_number_text(f.matrix[i]);
        out += ")";
        break;
      }
    }
  }
  return out;
}

// Written in list order, as filters apply one after another; lengths carry px, angles deg, and the
// other amounts are plain numbers.
std::string filter_text(const std::vector<css::FilterFunction>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (const css::FilterFunction& f : list) {
    if (!out.empty()) out += ' ';
    using K = css::FilterFunction::Kind;
    const std::string amount = style_number_text(f.amount);
    switch (f.kind) {
      case K::Blur: out += "blur(" + px_text(f.amount) + ")"; break;
      case K::Brightness: out += "brightness(" + amount + ")"; break;
      case K::Contrast: out += "contrast(" + amount + ")"; break;
      case K::Grayscale: out += "grayscale(" + amount + ")"; break;
      case K::HueRotate: out += "hue-rotate(" + style_number_text(web::angle_degrees(f.angle)) + "deg)"; break;
      case K::Invert: out += "invert(" + amount + ")"; break;
      case K::Opacity: out += "opacity(" + amount + ")"; break;
      case K::Saturate: out += "saturate(" + amount + ")"; break;
      case K::Sepia: out += "sepia(" + amount + ")"; break;
      case K::DropShadow:
        // Offsets and blur come first and the colour last.
        out += "drop-shadow(" + px_text(f.shadow.offset_x) + " " + px_text(f.shadow.offset_y) + " " +
               px_text(f.shadow.blur) + " " + color_text(f.shadow.color) + ")";
        break;
    }
  }
  return out;
}

std::string overflow_text(css::OverflowKind x, css::OverflowKind y) {
  // Equal axes collapse to one word: hidden on both reads "hidden", while hidden and auto read
  // "hidden auto", with x first.
  return x == y ? keyword(x) : keyword(x) + " " + keyword(y);
}

// Reads the four insets from layout's resolved offsets when the node has them, else from the
// style.
void inset_entries(const web::ViewDocument& document, web::NodeId id, const css::ComputedStyle& style,
                   const LengthContext& context, StyleMapEntries& out) {
  static constexpr std::array<std::string_view, 4> kKeys = {"top", "right", "bottom", "left"};
  // Resolved offsets are px values in top, right, bottom, left order and replace whatever the
  // style says, percentages included.
  if (const auto resolved = document.resolved_offsets.find(id); resolved != document.resolved_offsets.end()) {
    for (std::size_t i = 0; i < 4; ++i) out.emplace_back(kKeys[i], px_text(resolved->second[i]));
    return;
  }
  const std::array<const std::optional<css::LengthPercentageAuto>*, 4> insets = {&style.top, &style.right,
                                                                               &style.bottom, &style.left};
  // An inset that was not given and one written as auto count alike.
  const bool none_set = std::ranges::all_of(insets, [](const auto* inset) {
    return !*inset || (*inset)->kind == css::LengthPercentageAuto::Kind::Auto;
  });
  for (std::size_t i = 0; i < 4; ++i) {
    // A relative box with no inset stays where it was laid out, so its four insets read "0px" and
    // not "auto".
    if (style.position == css::PositionKind::Relative && none_set) {
      out.emplace_back(kKeys[i], "0px");
    } else {
      out.emplace_back(kKeys[i], *insets[i] ? length_percentage_auto_text(**insets[i], context) : "auto");
    }
  }
}

// The border sides' styles and colors, and the shorthands that read them back: border-style and border-color
// when the four sides agree, border and each side's border when width, style and color do. Widths come from
// the box (the box model's entries, read first).
void border_entries(const css::ComputedStyle& style, StyleMapEntries& out) {
  // The entries hold their names as views: every name here is a literal.
  static constexpr std::array<std::string_view, 4> kWidths = {"border-top-width", "border-right-width",
                                                              "border-bottom-width", "border-left-width"};
  static constexpr std::array<std::string_view, 4> kStyles = {"border-top-style", "border-right-style",
                                                              "border-bottom-style", "border-left-style"};
  static constexpr std::array<std::string_view, 4> kColors = {"border-top-color", "border-right-color",
                                                              "border-bottom-color", "border-left-color"};
  static constexpr std::array<std::string_view, 4> kSideNames = {"border-top", "border-right", "border-bottom",
                                                                 "border-left"};
  const std::array<const css::Border*, 4> sides = {&style.border.top, &style.border.right, &style.border.bottom,
                                                   &style.border.left};
  // Prefers the measured width that box_model_entries has already put in the list. Without one it
  // uses the style's width, where a border of style none or hidden counts as 0 whatever width was
  // written.
  const auto width_of = [&out](std::size_t side, const css::Border& border) {
    const auto found = std::ranges::find(out, kWidths[side], &StyleMapEntries::value_type::first);
    if (found != out.end()) return found->second;
    const bool drawn = border.style != css::BorderStyle::None && border.style != css::BorderStyle::Hidden;
    return px_text(drawn ? border.width : 0.0f);
  };
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const std::string style_text = keyword(sides[i]->style);
    const std::string color = color_text(sides[i]->color);
    // Width, style and colour in shorthand order, for example "1px solid rgb(0, 0, 0)".
    texts[i] = width_of(i, *sides[i]) + " " + style_text + " " + color;
    out.emplace_back(kStyles[i], style_text);
    out.emplace_back(kColors[i], color);
    out.emplace_back(kSideNames[i], texts[i]);
  }
  // top, right, bottom, left in their shortest form, as a box shorthand reads back.
  const auto box = [](const std::array<std::string, 4>& v) {
    // Left differing from right needs all four values, and bottom differing from top needs three.
    // So 1 2 1 2 reads "1 2", 1 2 3 2 reads "1 2 3", and four equal values read as one.
    if (v[3] != v[1]) return v[0] + " " + v[1] + " " + v[2] + " " + v[3];
    if (v[2] != v[0]) return v[0] + " " + v[1] + " " + v[2];
    return v[1] != v[0] ? v[0] + " " + v[1] : v[0];
  };
  std::array<std::string, 4> widths;
  std::array<std::string, 4> styles;
  std::array<std::string, 4> colors;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    widths[i] = width_of(i, *sides[i]);
    styles[i] = keyword(sides[i]->style);
    colors[i] = color_text(sides[i]->color);
  }
  out.emplace_back("border-width", box(widths));
  out.emplace_back("border-style", box(styles));
  out.emplace_back("border-color", box(colors));
  // One shorthand cannot describe sides that differ, so "border" is then left out of the entries
  // altogether.
  if (std::ranges::all_of(texts, [&texts](const std::string& text) { return text == texts[0]; })) {
    out.emplace_back("border", texts[0]);
  }
}

// Writes the sizes and band widths that layout measured. It must run before border_entries, which
// looks its widths up in the same list.
void box_model_entries(const web::NodeGeometry& placed, const css::ComputedStyle& style, StyleMapEntries& out) {
  // Without a fragment no bands are known: margins, paddings and border widths get no entry, and
  // border_entries falls back to the style.
  if (!placed.layout_fragment) {
    out.emplace_back("width", px_text(std::max(placed.width, 0.0f)));
    out.emplace_back("height", px_text(std::max(placed.height, 0.0f)));
    return;
  }
  const web::Fragment& f = *placed.layout_fragment;
  // The sides of the band between an outer and an inner rectangle: top, right, bottom, left.
  const auto band = [](const base::Rect& outer, const base::Rect& inner) {
    // An outer box at x 0, 100 wide, around an inner one at x 5, 80 wide, gives left 5 and right
    // 100 - 85 = 15.
    return std::array<float, 4>{inner.y - outer.y, (outer.x + outer.width) - (inner.x + inner.width),
                                (outer.y + outer.height) - (inner.y + inner.height), inner.x - outer.x};
  };
  const auto clamped = [](std::array<float, 4> sides) {
    for (float& side : sides) side = std::max(side, 0.0f);
    return sides;
  };
  // A negative margin keeps its sign; borders and padding never go below 0.
  const std::array<float, 4> margin = band(f.margin_rect, f.border_rect);
  const std::array<float, 4> border = clamped(band(f.border_rect, f.padding_rect));
  const std::array<float, 4> padding = clamped(band(f.padding_rect, f.content_rect));
  out.emplace_back("width", px_text(std::max(f.content_rect.width, 0.0f)));
  out.emplace_back("height", px_text(std::max(f.content_rect.height, 0.0f)));
  static constexpr std::array<std::string_view, 4> kSides = {"top", "right", "bottom", "left"};
  static constexpr std::array<std::string_view, 4> kMargin = {"margin-top", "margin-right", "margin-bottom",
                                                              "margin-left"};
  static constexpr std::array<std::string_view, 4> kBorder = {"border-top-width", "border-right-width",
                                                              "border-bottom-width", "border-left-width"};
  static constexpr std::array<std::string_view, 4> kPadding = {"padding-top", "padding-right", "padding-bottom",
                                                               "padding-left"};
  for (std::size_t i = 0; i < kSides.size(); ++i) out.emplace_back(kMargin[i], px_text(margin[i]));
  for (std::size_t i = 0; i < kSides.size(); ++i) out.emplace_back(kBorder[i], px_text(border[i]));
  for (std::size_t i = 0; i < kSides.size(); ++i) out.emplace_back(kPadding[i], px_text(padding[i]));
  // Block start and end are top and bottom; inline start is left (right in a right-to-left box).
  const bool rtl = style.direction == css::Direction::Rtl;
  // Indices into the top, right, bottom, left order: 1 is right and 3 is left.
  const std::size_t inline_start = rtl ? 1 : 3;
  const std::size_t inline_end = rtl ? 3 : 1;
  // The direction swaps the inline sides; the block sides stay top and bottom.
  const auto logical = [&](std::string_view block_start, std::string_view block_end, std::string_view start,
                           std::string_view end, const std::array<float, 4>& sides) {
    out.emplace_back(block_start, px_text(sides[0]));
    out.emplace_back(block_end, px_text(sides[2]));
    out.emplace_back(start, px_text(sides[inline_start]));
    out.emplace_back(end, px_text(sides[inline_end]));
  };
  logical("margin-block-start", "margin-block-end", "margin-inline-start", "margin-inline-end", margin);
  logical("border-block-start-width", "border-block-end-width", "border-inline-start-width",
          "border-inline-end-width", border);
  logical("padding-block-start", "padding-block-end", "padding-inline-start", "padding-inline-end", padding);
}

}  // namespace

// The scroll containers that move what lies inside this node, nearest first, the node itself
// included when it is one. For container 9 within 5 within 1 the list is 9, 5, 1. Answers are
// cached by node, so a NodeChains object holds good while the document and its layout stay as they
// are.
const ScrollAncestorList& NodeChains::list_below(web::NodeId id) {
  if (const auto found = below_.find(id); found != below_.end()) return found->second;
  const web::ViewNode* node = document_.node(id);
  ScrollAncestorList list;
  if (node == nullptr) {
    list = empty_;
  } else {
    // A fixed node starts a new chain: scrolling the containers above it does not move it.
    const ScrollAncestorList& above = is_fixed(*node) || !node->parent ? empty_ : list_below(*node->parent);
    if (is_scroll_container(document_, id)) {
      // A container needs a list of its own. Other nodes take the shared list of their parent, so
      // long runs of plain boxes hold one vector between them.
      auto own = std::make_shared<std::vector<web::NodeId>>();
      own->reserve(above->size() + 1);
      own->push_back(id);
      own->insert(own->end(), above->begin(), above->end());
      list = std::move(own);
    } else {
      list = above;
    }
  }
  return below_.emplace(id, std::move(list)).first->second;
}

// Starts at the parent, because a container's own scrolling moves its content and not its own box.
const ScrollAncestorList& NodeChains::scroll_ancestors(web::NodeId id) {
  const web::ViewNode* node = document_.node(id);
  if (node == nullptr || is_fixed(*node) || !node->parent) return empty_;
  return list_below(*node->parent);
}

// True when the node or an ancestor is fixed. The answer for each ancestor visited is cached on
// the way back, so siblings stop at their parent; a node that does not exist gives false.
bool NodeChains::fixed(web::NodeId id) {
  if (const auto found = fixed_.find(id); found != fixed_.end()) return found->second;
  const web::ViewNode* node = document_.node(id);
  const bool value = node != nullptr && (is_fixed(*node) || (node->parent && fixed(*node->parent)));
  return fixed_.emplace(id, value).first->second;
}

// The same cached climb as for fixed, asking for a transform on the node or above it.
bool NodeChains::transformed(web::NodeId id) {
  if (const auto found = transformed_.find(id); found != transformed_.end()) return found->second;
  const web::ViewNode* node = document_.node(id);
  const bool value =
      node != nullptr && (has_transform(*node->computed_style) || (node->parent && transformed(*node->parent)));
  return transformed_.emplace(id, value).first->second;
}

// Collects the sticky boxes from the node outwards, the node itself first, and sums the shifts
// they have now. Two sticky boxes shifted down by 10 and 5 give a base_y of 15.
StickyChain NodeChains::sticky(web::NodeId id) const {
  StickyChain chain;
  const web::GeometryTable& table = web::geometry_table(document_);
  for (std::optional<web::NodeId> at = id; at; at = document_.parent(*at)) {
    const web::NodeGeometry& placed = table[*at];
    if (!placed.sticky) continue;
    chain.ids.push_back(*at);
    chain.base_x += placed.sticky_translate_x;
    chain.base_y += placed.sticky_translate_y;
  }
  return chain;
}

// The root counts as a scroll container even when its style clips nothing.
bool is_scroll_container(const web::ViewDocument& document, web::NodeId node) {
  return node == document.root || web::clips_overflow(web::geometry(document, node));
}

// Overflow counts once it passes the border box by more than 0.01, which keeps rounding noise from
// making a box scrollable. With border 100 and padding 98, an overflow of 100.005 gives 98 and one
// of 150 gives 150. A NaN overflow fails the comparison and gives the padding size.
float scroll_extent(float border, float padding, float overflow) {
  if (!(overflow > border + 0.01f)) return padding;
  return std::isnan(padding) ? overflow : std::max(overflow, padding);
}

// Measures the extent from scratch and keeps nothing; a document without its root gives 0 by 0.
std::pair<float, float> document_scrolling_area(const web::ViewDocument& document) {
  std::pair<float, float> extent{0.0f, 0.0f};
  if (!document.contains(document.root)) return extent;
  web::accumulate_content_extent(document, document.root, std::nullopt, 0.0f, 0.0f, extent);
  return extent;
}

// The first call, and one after a whole-document change, walks everything; later calls apply the
// noted changes. The order matters: walked subtrees refresh their sticky stamps before the sticky
// boxes are compared, and settle comes last because the earlier steps can leave a maximum that no
// box reaches any more.
std::pair<float, float> DocumentScrollingArea::area(const web::ViewDocument& document) {
  if (!measured_ || whole_) {
    measure_whole(document);
  } else {
    if (!subtrees_.empty() || !own_.empty() || !removed_.empty()) follow(document);
    // Sticky shifts can change without a noted change, so the tracked boxes are compared at every
    // incremental call.
    if (!sticky_.empty()) follow_sticky(document);
    settle(document);
  }
  return {right_.max, bottom_.max};
}

// Stores what a commit touched; nothing is measured until area is called. Notes pile up over
// several commits. The switch to a whole walk comes, with 1000 reach slots, once the noted
// subtrees and own boxes pass 1000 / 4 + 64 = 314.
void DocumentScrollingArea::note_changes(const web::CommitNodeSets& sets,
                                         std::span<const web::StyleChange> style_changes) {
  // Before the first measurement there is nothing to bring up to date: that walk reads the
  // document as it then stands.
  if (!measured_) return;
  // The lists may keep older notes here; measure_whole clears them.
  if (sets.whole_document) {
    whole_ = true;
    return;
  }
  sets.changed.for_each([&](web::NodeId id) { subtrees_.push_back(id); });
  // A box named both here and among the changed ones is listed twice, and follow removes the
  // repeat.
  for (const web::StyleChange& change : style_changes) subtrees_.push_back(change.node);
  // Ancestors are noted for their own box alone, which spares walking everything beneath them.
  sets.ancestors.for_each([&](web::NodeId id) { own_.push_back(id); });
  // A removed box's parent is among the changed ones, whose subtree is walked again; what the removed boxes
  // reached is dropped where they are met as holders of the maximum, or at the next scan.
  sets.removed.for_each([&](web::NodeId id) { removed_.push_back(id); });
  // Past a quarter of the boxes known, one walk of the document costs less.
  if (subtrees_.size() + own_.size() > reach_.size() / 4 + 64) whole_ = true;
}

// Drops all pending notes and stored measurements, then rebuilds them in one walk. The maxima come
// about through met, which passes each box's reach to set_reach.
void DocumentScrollingArea::measure_whole(const web::ViewDocument& document) {
  ++whole_measures_;
  measured_ = true;
  whole_ = false;
  subtrees_.clear();
  own_.clear();
  removed_.clear();
  clips_.clear();
  sticky_.clear();
  // One slot per node id. Zero in both directions means that the box reaches nothing, which is
  // also the state of ids the walk does not meet.
  reach_.assign(document.next_node_id, {0.0f, 0.0f});
  right_ = {};
  bottom_ = {};
  // Without a root the extent stays 0 by 0, and the object still counts as measured.
  if (!document.contains(document.root)) return;
  const web::GeometryTable& table = web::geometry_table(document);
  web::visit_content_extent(
      document, document.root, std::nullopt, 0.0f, 0.0f,
      [&](web::NodeId id, float right, float bottom) { met(table, id, right, bottom); },
      [&](web::NodeId id, const std::optional<web::Rect>& inner) { clips_.insert_or_assign(id, inner); });
  // The list sizes after a fresh walk are the baseline from which settle judges how far the lists
  // have grown.
  right_.compacted = right_.holders.size();
  bottom_.compacted = bottom_.holders.size();
}

// Stores a box's reach and stamps the sticky shift it was measured with. A box that is no longer
// sticky but still shifted stays tracked, so that its way back is noticed.
void DocumentScrollingArea::met(const web::GeometryTable& table, web::NodeId id, float right, float bottom) {
  set_reach(id, right, bottom);
  const web::NodeGeometry& placed = table[id];
  if (placed.sticky || placed.sticky_translate_x != 0.0f || placed.sticky_translate_y != 0.0f) {
    sticky_.insert_or_assign(id, StickyStamp{placed.sticky_translate_x, placed.sticky_translate_y});
  }
}

// Can only lift the maximum. From 800, a box 7 reaching 900 makes the holders just 7, and box 9
// also reaching 900 is added. If 7 then shrinks, the maximum and its stale listing stay until held
// or a rescan drops them.
void DocumentScrollingArea::raise(Axis& axis, web::NodeId id, float before, float after) {
  if (after > axis.max) {
    axis.max = after;
    axis.holders.assign(1, id);
    return;
  }
  // A box already at the maximum is listed already.
  if (after == axis.max && before != axis.max) axis.holders.push_back(id);
}

// The one place that writes a single reach, so the holder lists follow each change. Ids made since
// the last whole walk lie past the end and grow the table.
void DocumentScrollingArea::set_reach(web::NodeId id, float right, float bottom) {
  if (id >= reach_.size()) reach_.resize(static_cast<std::size_t>(id) + 1, {0.0f, 0.0f});
  // The old values have to reach raise before the slot is overwritten, since they tell whether the
  // box is already listed.
  auto& [old_right, old_bottom] = reach_[id];
  raise(right_, id, old_right, right);
  raise(bottom_, id, old_bottom, bottom);
  reach_[id] = {right, bottom};
}

// Tells whether some box still reaches the maximum. Stale holders are popped from the back until a
// valid one turns up, so stale ones further in may remain; an emptied list means that the maximum
// has to be searched for again.
bool DocumentScrollingArea::held(const web::ViewDocument& document, Axis& axis, bool bottom) const {
  while (!axis.holders.empty()) {
    const web::NodeId id = axis.holders.back();
    if (id < reach_.size() && (bottom ? reach_[id].second : reach_[id].first) == axis.max && document.contains(id)) {
      return true;
    }
    axis.holders.pop_back();
  }
  return false;
}

// Finds the new maximum from the stored reaches, without measuring a box again. It is therefore
// right only once the noted changes have been followed.
void DocumentScrollingArea::rescan(const web::ViewDocument& document, Axis& axis, bool bottom) {
  ++rescans_;
  axis.max = 0;
  axis.holders.clear();
  for (web::NodeId id = 0; id < reach_.size(); ++id) {
    auto& [right, down] = reach_[id];
    if (right == 0.0f && down == 0.0f) continue;
    // A box that left the document with a reach reaches nothing now.
    if (!document.contains(id)) {
      right = down = 0.0f;
      continue;
    }
    const float value = bottom ? down : right;
    // A larger value starts the list afresh and an equal one joins it. Zero reaches are not
    // listed.
    if (value > axis.max) {
      axis.max = value;
      axis.holders.assign(1, id);
    } else if (value == axis.max && value > 0.0f) {
      axis.holders.push_back(id);
    }
  }
  axis.compacted = axis.holders.size();
  // Clips of boxes that have left are cleared here, as the scan goes over the whole table anyway.
  std::erase_if(clips_, [&](const auto& entry) { return !document.contains(entry.first); });
}

// Makes each axis's maximum true again. The axes are handled apart, so a lost right edge does not
// cause a rescan for the bottom.
void DocumentScrollingArea::settle(const web::ViewDocument& document) {
  for (const bool bottom : {false, true}) {
    Axis& axis = bottom ? bottom_ : right_;
    // Only when no box is left at the maximum are the reaches scanned for the new one.
    if (axis.max > 0.0f && !held(document, axis, bottom)) {
      rescan(document, axis, bottom);
      continue;
    }
    // Boxes listed again and again as they come back to the maximum: the list keeps each once.
    if (axis.holders.size() > 2 * axis.compacted + 64) {
      // With 10 holders at the last compaction this starts at 85 entries. Entries that no longer
      // reach the maximum go first.
      std::erase_if(axis.holders, [&](web::NodeId id) {
        return id >= reach_.size() || (bottom ? reach_[id].second : reach_[id].first) != axis.max ||
               !document.contains(id);
      });
      // unique removes adjacent repeats, so the ids have to be sorted before it.
      std::ranges::sort(axis.holders);
      axis.holders.erase(std::ranges::unique(axis.holders).begin(), axis.holders.end());
      axis.compacted = axis.holders.size();
    }
  }
}

// Measures a box and all beneath it again. The zeroing does not lower the axis maxima, so settle
// has to run afterwards.
void DocumentScrollingArea::walk_subtree(const web::ViewDocument& document, web::NodeId root) {
  // Every box under the root loses its reach first: a box the walk no longer meets reaches nothing.
  document.visit_live_subtree(root, false, [&](web::NodeId id, const web::ViewNode&) {
    set_reach(id, 0.0f, 0.0f);
    clips_.erase(id);
    if (!sticky_.empty()) sticky_.erase(id);
  });
  // The clip that the boxes above leave at this root: the walk starts in the middle of the tree
  // and cannot gather it on its way down.
  std::optional<web::Rect> clip;
  // On false the subtree keeps the zero reach it was just given.
  if (!web::content_extent_clip_into(document, root, clip)) return;
  const web::GeometryTable& table = web::geometry_table(document);
  web::visit_content_extent(
      document, root, clip, 0.0f, 0.0f,
      [&](web::NodeId id, float right, float bottom) { met(table, id, right, bottom); },
      [&](web::NodeId id, const std::optional<web::Rect>& inner) { clips_.insert_or_assign(id, inner); });
}

// The cheap path for a box whose subtree was not itself noted.
void DocumentScrollingArea::measure_box(const web::ViewDocument& document, web::NodeId id) {
  // The box's own reach alone, unless the clip it leaves its children moved: then its subtree too.
  std::optional<web::Rect> clip;
  web::ContentReachOf box;
  // When either the clip or the box's own reach cannot be had, the subtree walk decides what
  // becomes of the boxes.
  if (!web::content_extent_clip_into(document, id, clip) ||
      !web::content_reach_of(document, id, clip, 0.0f, 0.0f, box)) {
    walk_subtree(document, id);
    return;
  }
  // A clipping box must match its stored rectangle and one that does not clip must have none
  // stored, so gaining or losing a clip counts as a change too.
  const auto kept = clips_.find(id);
  const bool same_clip = box.clips ? kept != clips_.end() && kept->second == box.inner : kept == clips_.end();
  if (!same_clip) {
    walk_subtree(document, id);
    return;
  }
  // With the same clip the children's reaches still hold, and just this box's own is replaced.
  met(web::geometry_table(document), id, box.right, box.bottom);
}

// Applies the pending notes: removed boxes first, then changed subtrees, then boxes noted for
// themselves.
void DocumentScrollingArea::follow(const web::ViewDocument& document) {
  // The lists are taken out of the members, which leaves them empty for the next notes.
  std::vector<web::NodeId> subtrees = std::exchange(subtrees_, {});
  std::vector<web::NodeId> own = std::exchange(own_, {});
  for (const web::NodeId id : std::exchange(removed_, {})) {
    if (document.contains(id)) {
      subtrees.push_back(id);  // back in the document since: walked again like a changed box
      continue;
    }
    // The size test keeps set_reach from growing the table for an id that was not measured.
    if (id < reach_.size()) set_reach(id, 0.0f, 0.0f);
    clips_.erase(id);
    sticky_.erase(id);
  }
  // Sorted for the binary searches below, and without repeats so that a box noted twice is walked
  // once.
  std::ranges::sort(subtrees);
  subtrees.erase(std::ranges::unique(subtrees).begin(), subtrees.end());
  // A box under another noted one is walked with that one's subtree.
  const auto under_noted = [&](web::NodeId id) {
    return std::ranges::any_of(document.ancestors(id),
                               [&](web::NodeId up) { return std::ranges::binary_search(subtrees, up); });
  };
  // If 8 lies under 3 and both are noted, 3 alone is walked and covers 8.
  for (const web::NodeId id : subtrees) {
    if (document.contains(id) && !under_noted(id)) walk_subtree(document, id);
  }
  // A box that is itself in the subtree list has had its turn there and is skipped.
  for (const web::NodeId id : own) {
    if (document.contains(id) && !std::ranges::binary_search(subtrees, id)) measure_box(document, id);
  }
}

// Measures again the tracked boxes whose sticky shift differs from the stamp taken at their last
// measurement; measuring renews the stamp.
void DocumentScrollingArea::follow_sticky(const web::ViewDocument& document) {
  const web::GeometryTable& table = web::geometry_table(document);
  // Collected first and measured after the loop, because measuring inserts into and erases from
  // the table being iterated.
  std::vector<web::NodeId> moved;
  for (auto it = sticky_.begin(); it != sticky_.end();) {
    if (!document.contains(it->first)) {
      it = sticky_.erase(it);
      continue;
    }
    const web::NodeGeometry& placed = table[it->first];
    if (placed.sticky_translate_x != it->second.x || placed.sticky_translate_y != it->second.y) {
      moved.push_back(it->first);
    } else if (!placed.sticky && it->second.x == 0.0f && it->second.y == 0.0f) {
      it = sticky_.erase(it);  // no longer sticky, and back where it was laid out
      continue;
    }
    ++it;
  }
  // Each moved box measured from its own translation and the clip its ancestors leave it, in one order whatever
  // the table's.
  std::ranges::sort(moved);
  for (const web::NodeId id : moved) {
    // measure_box starts at the box, so what lies beneath it is walked again only when its clip
    // changed or could not be had.
    if (document.contains(id)) measure_box(document, id);
  }
}

std::string style_number_text(float value) {
  // Handled first, since rounding and trimming below expect digits and a decimal point.
  if (!std::isfinite(value)) return value > 0 ? "Infinity" : (value < 0 ? "-Infinity" : "NaN");
  if (std::fabs(value) < kZeroTolerance) return "0";
  const double rounded = std::round(static_cast<double>(value) * 10000.0) / 10000.0;
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", rounded);
  std::string out(text);
  while (out.back() == '0') out.pop_back();
  // The point stopped the loop above, so 100.0000 has become "100." and ends as "100", its own
  // zeros kept.
  if (out.back() == '.') out.pop_back();
  // A small negative such as -0.00001 passes the tolerance test but rounds to "-0.0000", which
  // trims down to "-0".
  if (out == "-0") return "0";
  return out;
}

namespace {

// What moves a node's hit box, worked out along its own ancestor chain only: the same sticky shift and
// accumulated transform as `web::HitGeometry` gives, with no pass over the document.
class ChainHits {
 public:
  // Looks the geometry table up once; each query then climbs parents and reads from it.
  explicit ChainHits(const web::ViewDocument& document)
      : document_(document), table_(web::geometry_table(document)) {}

  // Sums the shifts of the node and all its ancestors. A box that is not shifted adds zero, so the
  // sticky flag need not be asked.
  [[nodiscard]] web::StickyShift sticky_translation(web::NodeId id) const {
    web::StickyShift shift{};
    for (std::optional<web::NodeId> at = id; at; at = document_.parent(*at)) {
      if (document_.node(*at) == nullptr) continue;
      shift.x += table_[*at].sticky_translate_x;
      shift.y += table_[*at].sticky_translate_y;
    }
    return shift;
  }

  // The chain is gathered from the node outwards and applied in reverse, so the outermost
  // transform comes first. Matrix products depend on their order, and the other direction would
  // place nested transforms wrongly.
  [[nodiscard]] web::Transform2D transform(web::NodeId id) const {
    std::vector<web::NodeId> chain;
    for (std::optional<web::NodeId> at = id; at; at = document_.parent(*at)) chain.push_back(*at);
    web::Transform2D matrix{};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (const web::ViewNode* own = document_.node(*it)) {
        // Each box's local transform is taken with the sticky shift at that box, not with that of
        // the node asked about.
        matrix = matrix.then(web::node_local_transform(*own, table_[*it], sticky_translation(*it)));
      }
    }
    return matrix;
  }

 private:
  // Both references borrow from the caller, so the object must not outlive the document or its
  // table.
  const web::ViewDocument& document_;
  const web::GeometryTable& table_;
};

// A record's scroll offset clamped to the extents its node has now.
js::ScrollOffset clamped_scroll_offset(const web::NodeGeometry& placed, const js::LayoutRect& record) {
  const LayoutRects rects = node_layout_rects(placed);
  // A scratch record that hands the node's present sizes to the clamp; its position fields are not
  // set.
  js::LayoutRect box;
  box.width = rects.border.width;
  box.height = rects.border.height;
  box.scroll_width = scroll_extent(rects.border.width, rects.padding.width, rects.overflow.width);
  box.scroll_height = scroll_extent(rects.border.height, rects.padding.height, rects.overflow.height);
  box.client_width = rects.padding.width;
  box.client_height = rects.padding.height;
  const auto [left, top] = js::clamp_scroll_position(box, record.scroll_left, record.scroll_top);
  return js::ScrollOffset{left, top};
}

// The offsets scripts set, carried over from the state's records and clamped to each node's new extents.
js::DenseNodeCache<js::ScrollOffset> carried_scroll_offsets(const web::ViewDocument& document,
                                                            const web::GeometryTable& table,
                                                            const js::LayoutReadState& state) {
  // Only scrolled nodes are stored: no room is made for the whole page on every flush.
  js::DenseNodeCache<js::ScrollOffset> offsets;
  // Reads the cached records, so it has to run before they are cleared.
  for (const auto& [id, record] : state.rect_cache) {
    // An unscrolled node gets no entry, and place_node takes a missing one as zero.
    if (record.scroll_left == 0 && record.scroll_top == 0) continue;
    // The record of a node that has left is dropped together with its offset.
    if (document.node(id) == nullptr) continue;
    offsets.set(id, clamped_scroll_offset(table[id], record));
  }
  return offsets;
}

// Empties the caches that described the layout that is gone, the rect cache apart, and takes the new scroll.
void restart_layout_reads_keeping_rects(js::LayoutReadState& state, float tx, float ty) {
  // Style texts hold measured sizes and resolved insets, so they go stale with the layout.
  state.computed_styles.clear();
  web::advance_computed_style_count();
  // An on-demand source answers with the shift and offsets it captured, which belong to the old
  // layout.
  state.rect_source = nullptr;
  // The translation runs against the scroll: a tx of -120 is a scroll of 120. A positive one
  // counts as no scroll.
  state.scroll_x = std::max(-tx, 0.0f);
  state.scroll_y = std::max(-ty, 0.0f);
}

// Empties the caches that described the layout that is gone.
void restart_layout_reads(js::LayoutReadState& state, float tx, float ty) {
  // Offsets still needed must have been copied out by now, as the records that hold them go here.
  state.rect_cache.clear();
  restart_layout_reads_keeping_rects(state, tx, ty);
}

// Declares the reads current for the epoch reached so far. It belongs at the end, once the records
// or their on-demand source are in place.
void mark_layout_reads_flushed(js::LayoutReadState& state) {
  state.flushed_epoch = state.layout_epoch;
  state.layout_dirty = false;
  state.force_flush = false;
  state.rect_cache_stale = false;
  web::advance_computed_style_count();
}

// One live node placed: its entry (what moves its box on later scrolls) and its record in the viewport, the
// transformed bounds of what paint hit-tests taking the place of its box.
template <class Hits>
js::LayoutRect place_node(const web::ViewDocument& document, const web::GeometryTable& table, web::NodeId id,
                          const web::ViewNode& node, NodeChains& chains, Hits& hits,
                          const js::DenseNodeCache<js::ScrollOffset>& offsets, float tx, float ty,
                          WebNodeGeometry& entry) {
  // The layout box, the sticky and fixed chains and the scroll offsets are brought together here.
  // The entry keeps document coordinates, while the returned record is in viewport coordinates.
  const web::NodeGeometry& placed = table[id];
  const LayoutRects rects = node_layout_rects(placed);
  entry.node_id = id;
  entry.sticky = chains.sticky(id);
  entry.fixed = chains.fixed(id);
  entry.scroll_ancestors = chains.scroll_ancestors(id);
  entry.is_scroll_container = is_scroll_container(document, id);

  float width = rects.border.width;
  float height = rects.border.height;
  std::optional<base::Rect> box;
  // Nodes that are not elements skip the hit box and take the layout box below.
  if (node.kind.is_element()) box = web::transformed_hit_box(hits, node, placed, id);
  if (box) {
    const base::Rect& bounds = *box;
    entry.doc_x = bounds.x;
    entry.doc_y = bounds.y;
    // The bounds replace the size as well as the position, so an element 50 wide and scaled by 2
    // reports 100.
    width = std::max(bounds.width, 0.0f);
    height = std::max(bounds.height, 0.0f);
  } else {
    // The layout box does not include sticky shifts, so their sum is added here.
    entry.doc_x = rects.border.x + entry.sticky.base_x;
    entry.doc_y = rects.border.y + entry.sticky.base_y;
  }

  float ax = 0;
  float ay = 0;
  // Every scrolled container above the node pulls it back by its offset, and nested ones add up.
  for (const web::NodeId ancestor : *entry.scroll_ancestors) {
    if (const js::ScrollOffset* offset = offsets.get(ancestor)) {
      ax += offset->left;
      ay += offset->top;
    }
  }
  js::LayoutRect rect;
  // With tx -100, doc_x 250 and ancestors scrolled by 30 the node stands at 120. A fixed one
  // ignores the page's translation and stands at 220.
  rect.x = (entry.fixed ? 0.0f : tx) + entry.doc_x - ax;
  rect.y = (entry.fixed ? 0.0f : ty) + entry.doc_y - ay;
  rect.width = width;
  rect.height = height;
  // The node's own offset is recorded for scripts and for the next carry-over; it does not move
  // the node itself.
  if (const js::ScrollOffset* offset = offsets.get(id)) {
    rect.scroll_left = offset->left;
    rect.scroll_top = offset->top;
  }
  // Scroll and client sizes come from the layout rectangles and not from the transformed bounds,
  // so a scale leaves them alone.
  rect.scroll_width = scroll_extent(rects.border.width, rects.padding.width, rects.overflow.width);
  rect.scroll_height = scroll_extent(rects.border.height, rects.padding.height, rects.overflow.height);
  rect.client_width = rects.padding.width;
  rect.client_height = rects.padding.height;
  return rect;
}

// Puts a live node's entry in its slot, keeping the counts.
void hold_entry(WebDocumentGeometry& geometry, web::NodeId id, WebNodeGeometry entry, NodeChains& chains) {
  // Worked out here and not in place_node, so a record made on its own skips this climb.
  entry.sticky_under_transform = !entry.sticky.ids.empty() && chains.transformed(id);
  if (id >= geometry.nodes.size()) geometry.nodes.resize(std::size_t{id} + 1);
  WebNodeGeometry& slot = geometry.nodes[id];
  // The old entry's share of the count is taken back before the new one is added, so placing a
  // node twice counts it once.
  if (slot.held()) {
    if (slot.sticky_under_transform) --geometry.sticky_under_transform_nodes;
  } else {
    ++geometry.live_nodes;
  }
  if (entry.sticky_under_transform) ++geometry.sticky_under_transform_nodes;
  slot = std::move(entry);
}

// Empties a node's slot, keeping the counts.
void drop_entry(WebDocumentGeometry& geometry, web::NodeId id) {
  // An empty slot is left alone, so dropping the same node twice does not lower the counts twice.
  if (id >= geometry.nodes.size() || !geometry.nodes[id].held()) return;
  if (geometry.nodes[id].sticky_under_transform) --geometry.sticky_under_transform_nodes;
  --geometry.live_nodes;
  geometry.nodes[id] = {};
}

// One node's record, worked out on its own.
std::optional<js::LayoutRect> node_record(const web::ViewDocument& document, web::NodeId id,
                                          const js::DenseNodeCache<js::ScrollOffset>& offsets, float tx, float ty) {
  // Serves the on-demand path: chains and transforms are gathered for this node alone, and the
  // entry is thrown away because no geometry slot is kept for it.
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return std::nullopt;
  NodeChains chains(document);
  ChainHits hits(document);
  WebNodeGeometry entry;
  return place_node(document, web::geometry_table(document), id, *node, chains, hits, offsets, tx, ty, entry);
}

}  // namespace

// For callers without a parent map at hand: one is collected from the nodes and passed on.
WebDocumentGeometry build_web_document_geometry(const web::ViewDocument& document, js::LayoutReadState& state,
                                                float tx, float ty, std::uint64_t generation) {
  return build_web_document_geometry(document, web::collect_parent_map(document.nodes), state, tx, ty, generation);
}

WebDocumentGeometry build_web_document_geometry(const web::ViewDocument& document, const web::ParentMap& parents,
                                                js::LayoutReadState& state, float tx, float ty,
                                                std::uint64_t generation) {
  WebDocumentGeometry out;
  out.generation = generation;
  const web::GeometryTable& table = web::geometry_table(document);
  // Must come before restart_layout_reads, which empties the rect cache: the other way round every
  // scrolled container would fall back to 0.
  const js::DenseNodeCache<js::ScrollOffset> offsets = carried_scroll_offsets(document, table, state);
  restart_layout_reads(state, tx, ty);
  state.rect_cache.reserve(document.next_node_id);

  // Every node is placed below, so the hit transforms are prepared for the whole document and not
  // chain by chain.
  web::HitGeometry hits(document, parents);
  NodeChains chains(document);
  // Slots are indexed by node id, and ids without a live node keep empty slots.
  out.nodes.resize(document.next_node_id);
  for (const auto& [id, node] : document.nodes) {
    WebNodeGeometry entry;
    state.rect_cache.set(id, place_node(document, table, id, node, chains, hits, offsets, tx, ty, entry));
    hold_entry(out, id, std::move(entry), chains);
  }
  // The flag follows the count that hold_entry kept while the slots were filled.
  out.sticky_under_transform = out.sticky_under_transform_nodes > 0;
  mark_layout_reads_flushed(state);
  return out;
}

// Replaces the named nodes' records and keeps the rest. Both `changed` and the nodes' ids must be
// usable as they are: `changed` has to be sorted, since it is searched by halves. False means that
// the kept records would be wrong; it is returned before the geometry or the state is touched, so
// a whole build can still follow with the old offsets.
bool update_web_document_geometry(WebDocumentGeometry& geometry, const web::ViewDocument& document,
                                  const web::ParentMap& parents, js::LayoutReadState& state, float tx, float ty,
                                  std::uint64_t generation, std::span<const web::NodeId> changed,
                                  std::span<const web::NodeId> own_only, std::vector<web::NodeId>& gone,
                                  std::span<const web::NodeId> scrolled) {
  const web::GeometryTable& table = web::geometry_table(document);
  NodeChains chains(document);
  // The offsets a placement reads: the node's own and those of the scroll containers above it, carried over from
  // the records and clamped to the extents each container has now, as a whole build carries them.
  js::DenseNodeCache<js::ScrollOffset> offsets;
  // Carries one node's offset at most once; nodes that are gone, have no record or are not
  // scrolled add nothing.
  const auto carry = [&](web::NodeId id) {
    if (offsets.contains(id) || document.node(id) == nullptr) return;
    const js::LayoutRect* record = state.rect_cache.get(id);
    if (record == nullptr || (record->scroll_left == 0 && record->scroll_top == 0)) return;
    offsets.set(id, clamped_scroll_offset(table[id], *record));
  };
  // All offsets are gathered before the first placement, because placing a node overwrites the
  // record its offset is read from.
  for (const std::span<const web::NodeId> list : {changed, own_only}) {
    for (const web::NodeId id : list) {
      carry(id);
      for (const web::NodeId ancestor : *chains.scroll_ancestors(id)) carry(ancestor);
    }
  }
  // A box whose descendants keep their records must keep its offset too.
  for (const web::NodeId id : scrolled) {
    // A changed box is skipped by this test, which is about descendants that keep their records.
    if (std::ranges::binary_search(changed, id)) continue;
    carry(id);
    const js::LayoutRect* record = state.rect_cache.get(id);
    const js::ScrollOffset* offset = offsets.get(id);
    // A container at 400 that clamps to 250 would move all its content by 150, also the boxes
    // whose records are kept, so the update gives up.
    if (record != nullptr && offset != nullptr &&
        (offset->left != record->scroll_left || offset->top != record->scroll_top)) {
      return false;
    }
  }

  // Each placed node's slot is written again; only the slots of nodes that went are emptied besides.
  web::HitGeometry hits(document, parents, false);
  const auto place = [&](web::NodeId id) {
    const web::ViewNode* node = document.node(id);
    // A named node may have left the document meanwhile; its record and slot go instead of being
    // written.
    if (node == nullptr) {
      state.rect_cache.erase(id);
      drop_entry(geometry, id);
      return;
    }
    WebNodeGeometry entry;
    state.rect_cache.set(id, place_node(document, table, id, *node, chains, hits, offsets, tx, ty, entry));
    hold_entry(geometry, id, std::move(entry), chains);
  };
  for (const web::NodeId id : changed) place(id);
  // Nodes in both lists were placed by the loop above.
  for (const web::NodeId id : own_only) {
    if (!std::ranges::binary_search(changed, id)) place(id);
  }
  const auto drop_gone = [&](web::NodeId id) {
    // An id can be back in the document after its removal was noted, and then its fresh entry must
    // stay.
    if (document.contains(id)) return;
    state.rect_cache.erase(id);
    drop_entry(geometry, id);
  };
  for (const web::NodeId id : gone) drop_gone(id);
  // After the named nodes are handled, the count of held slots has to equal the count of nodes; a
  // difference means that some slot belongs to a node that went unnamed.
  if (geometry.live_nodes != document.nodes.size()) {
    // Nodes went that `gone` does not name (a removed subtree's node moved on before the removal was told):
    // the slots are searched for them.
    for (web::NodeId id = 0; id < geometry.nodes.size(); ++id) {
      if (!geometry.nodes[id].held() || document.contains(id)) continue;
      // Added to the caller's list, so that the caller learns of these nodes too.
      gone.push_back(id);
      drop_gone(id);
    }
  }
  geometry.generation = generation;
  geometry.sticky_under_transform = geometry.sticky_under_transform_nodes > 0;

  // The rect cache survives here. Kept records still contain the translation they were placed
  // with, so tx and ty have to be the same as then.
  restart_layout_reads_keeping_rects(state, tx, ty);
  mark_layout_reads_flushed(state);
  return true;
}

// Leaves the geometry slots alone and computes a record when a script first asks, which saves
// placing a whole page that few reads touch.
void refill_layout_reads_on_demand(const base::SharedCell<web::ViewDocument>& document, js::LayoutReadState& state,
                                   float tx, float ty) {
  const auto doc = document.borrow();
  // Shared and constant, because the source below keeps using the offsets after this call has
  // returned.
  auto offsets = std::make_shared<const js::DenseNodeCache<js::ScrollOffset>>(
      carried_scroll_offsets(*doc, web::geometry_table(*doc), state));
  restart_layout_reads(state, tx, ty);
  // The scrolled nodes keep their records, so that the next flush carries their offsets over again.
  for (const auto& [id, offset] : *offsets) {
    if (const std::optional<js::LayoutRect> record = node_record(*doc, id, *offsets, tx, ty)) {
      state.rect_cache.set(id, *record);
    }
  }
  // Set after the restart, which clears any source. It captures the translation and offsets of
  // this moment, so later scrolling needs a new one.
  state.rect_source = [document, offsets, tx, ty](js::NodeId id) -> std::optional<js::LayoutRect> {
    // A read can arrive while the document is being changed; it then gets no record, where
    // borrowing would conflict with the writer.
    if (document.is_mutably_borrowed()) return std::nullopt;
    return node_record(*document.borrow(), id, *offsets, tx, ty);
  };
  mark_layout_reads_flushed(state);
}

// The font and colour texts, read from the style alone: an element's and its list marker's.
template <class Add>
void text_style_entries(const css::ComputedStyle& style, Add&& add) {
  add("color", color_text(style.color));
  add("font-size", px_text(style.font.size));
  add("font-weight", style_number_text(style.font.weight.value));
  add("font-style", keyword(style.font.style));
  // A style without a family gets no entry, not an empty one.
  if (style.font.family) add("font-family", *style.font.family);
  add("direction", keyword(style.direction));
}

// The node's style with what the page's focus lays over it, as painting does: the focus-within difference on the
// focused node and its ancestors, then on the focused node its focus-visible difference when focus shows there,
// else its focus one. Nothing when focus changes nothing for the node.
std::optional<css::ComputedStyle> focused_style(const web::ViewDocument& document, web::NodeId id,
                                                const js::StyleFocus& focus) {
  // An empty result tells the caller to read the node's own style, which spares a copy in the
  // usual case.
  if (!focus.focused) return std::nullopt;
  bool on_chain = false;
  // Climbs from the focused node until it meets this one or runs out of parents, so siblings and
  // descendants of the focused node get nothing.
  for (std::optional<web::NodeId> at = focus.focused; at && !on_chain;) {
    on_chain = *at == id;
    const web::ViewNode* found = document.node(*at);
    at = found != nullptr ? found->parent : std::nullopt;
  }
  if (!on_chain) return std::nullopt;
  const web::InteractionRules* rules = web::style_table(document).interaction_rules(id);
  if (rules == nullptr) return std::nullopt;
  const web::StyleDiff* own = nullptr;
  // When focus shows but the node has no focus-visible rule, its plain focus rule is used.
  // Ancestors have no difference of their own here, just focus-within.
  if (*focus.focused == id) own = focus.visible && rules->focus_visible ? &*rules->focus_visible
                                  : rules->focus                        ? &*rules->focus
                                                                        : nullptr;
  if (!rules->focus_within && own == nullptr) return std::nullopt;
  // A copy, so that laying focus over it leaves the document's style as it was.
  css::ComputedStyle style = document.node(id)->computed_style;
  // Laid on first, so the node's own focus difference wins where both set the same property.
  if (rules->focus_within) style = web::style_with_animation_overrides(style, *rules->focus_within);
  if (own != nullptr) style = web::style_with_animation_overrides(style, *own);
  return style;
}

// Lists the readable properties as name and text. The order matters in two places: the box model
// before the borders, and the font texts last, where names already present are skipped.
StyleMapEntries style_map_entries(const web::ViewDocument& document, web::NodeId id, const js::StyleFocus& focus) {
  StyleMapEntries out;
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return out;
  const std::optional<css::ComputedStyle> restyled = focused_style(document, id, focus);
  // The cast gives both arms the same type, so the reference binds to one of them without copying
  // a style. `restyled` has to live as long as `style` is used.
  const css::ComputedStyle& style = restyled ? *restyled : static_cast<const css::ComputedStyle&>(node->computed_style);
  LengthContext context;
  // The font size comes from the restyled values, so em lengths follow a focus rule that changes
  // it.
  context.font_size = style.font.size;
  if (document.viewport_window) {
    // A window that leaves its height open counts as 0 high.
    context.viewport = {document.viewport_window->width, document.viewport_window->height.value_or(0.0f)};
  }
  out.reserve(64);
  out.emplace_back("z-index", style.z_index ? std::to_string(*style.z_index) : "auto");
  out.emplace_back("position", keyword(style.position));
  out.emplace_back("transform", transform_text(style.transform, context));
  out.emplace_back("translate", style.translate ? length_percentage_text((*style.translate)[0], context) + " " +
                                                      length_percentage_text((*style.translate)[1], context)
                                                : "none");
  out.emplace_back("scale", style.scale ? style_number_text((*style.scale)[0]) + " " +
                                              style_number_text((*style.scale)[1])
                                        : "none");
  out.emplace_back("rotate", style.rotate ? style_number_text(web::angle_degrees(*style.rotate)) + "deg" : "none");
  out.emplace_back("direction", keyword(style.direction));
  out.emplace_back("opacity", style_number_text(style.opacity));
  out.emplace_back("pointer-events", style.pointer_events == css::PointerEvents::None ? "none" : "auto");
  out.emplace_back("justify-content", keyword(style.justify_content));
  // The specified value is asked first, since align_items alone does not show that "normal" was
  // meant.
  out.emplace_back("align-items", style.align_items_specified == css::AlignItemsSpecified::Normal
                                      ? std::string("normal")
                                      : keyword(style.align_items));
  inset_entries(document, id, style, context, out);
  out.emplace_back("display", keyword(style.display));
  out.emplace_back("box-sizing", keyword(style.box_sizing));
  out.emplace_back("visibility", keyword(style.visibility));
  out.emplace_back("color", color_text(style.color));
  out.emplace_back("background-color", color_text(style.background_color));
  // The shorthand reads back as the colour alone.
  out.emplace_back("background", color_text(style.background_color));
  out.emplace_back("filter", filter_text(style.filter));
  out.emplace_back("backdrop-filter", filter_text(style.backdrop_filter));
  // The prefixed name answers with the same text for scripts that ask for it.
  out.emplace_back("-webkit-backdrop-filter", filter_text(style.backdrop_filter));
  out.emplace_back("overflow-x", keyword(style.overflow.x));
  out.emplace_back("overflow-y", keyword(style.overflow.y));
  out.emplace_back("overflow", overflow_text(style.overflow.x, style.overflow.y));
  // Before border_entries, so that it finds the measured border widths in the list.
  box_model_entries(web::geometry(document, id), style, out);
  border_entries(style, out);
  text_style_entries(style, [&out](std::string_view name, std::string value) {
    // Colour and direction are in the list already; adding them again would give the name twice.
    if (std::ranges::find(out, name, &StyleMapEntries::value_type::first) == out.end()) {
      out.emplace_back(name, std::move(value));
    }
  });
  return out;
}

// Builds a node's style texts once and serves them until the cache is cleared. The key is the node
// alone, so after a focus change the cache has to be cleared before the new focus shows. A node
// that is neither cached nor in the document gives null.
const std::map<std::string, std::string, std::less<>>* cached_style_map(const web::ViewDocument& document,
                                                                       js::LayoutReadState& state, web::NodeId node,
                                                                       const js::StyleFocus& focus) {
  if (const auto found = state.computed_styles.find(node); found != state.computed_styles.end()) {
    return &found->second;
  }
  if (!document.contains(node)) return nullptr;
  std::map<std::string, std::string, std::less<>> map;
  // The entries hold their names as views, and the map makes strings of its own from them.
  for (auto& [key, value] : style_map_entries(document, node, focus)) map.emplace(std::string(key), std::move(value));
  // A list item's marker has no node of its own: its values ride with the item's, named "::marker <property>".
  if (const css::SharedBox<css::ComputedStyle>& marker = web::style_table(document).list_item_marker_style(node)) {
    // The prefix keeps the marker's values apart from the item's, so both can have a "color" in
    // one map.
    text_style_entries(*marker, [&map](std::string_view name, std::string value) {
      map.emplace(std::string(kMarkerStylePrefix) + std::string(name), std::move(value));
    });
  }
  // The pointer leads into the cache, so it must not be kept past the next restart of the layout
  // reads.
  return &state.computed_styles.emplace(node, std::move(map)).first->second;
}

}  // namespace morva::scene
