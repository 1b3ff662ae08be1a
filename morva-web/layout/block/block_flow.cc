#include "morva-web/layout/block/block_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/block/collapsible_margins.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/display_layout.h"
#include "morva-web/layout/inline/inline_items.h"
#include "morva-web/layout/inline/line_flow.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/preferred_width.h"
#include "morva-web/layout/relative_insets.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

using css::Display;

// Flex, grid and table containers lay their content out by their own rules; every other box in normal flow.
bool lays_out_by_own_display(Display display) {
  switch (display) {
    case Display::Flex:
    case Display::InlineFlex:
    case Display::Grid:
    case Display::InlineGrid:
    case Display::Table:
    case Display::InlineTable: return true;
    default: return false;
  }
}

bool is_block_level(Display display) {
  switch (display) {
    case Display::Block:
    case Display::FlowRoot:
    case Display::Flex:
    case Display::Grid:
    case Display::Table:
    case Display::TableRow:
    case Display::TableCell:
    case Display::TableHeaderGroup:
    case Display::TableRowGroup:
    case Display::TableFooterGroup:
    case Display::TableCaption:
    case Display::ListItem:
      return true;
    default:
      return false;
  }
}

bool is_out_of_flow(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

bool only_white_space(std::string_view text) {
  for (char c : text) {
    if (!is_layout_white_space(c)) return false;
  }
  return true;
}

// Text that counts as visible: anything but collapsible white space.
bool is_visible_text(const LayoutHost& host, NodeId id) {
  const std::optional<std::string_view> text = host.node_text(id);
  if (!text || text->empty()) return false;
  return preserves_spaces(host.computed_style(id).text.white_space) || !only_white_space(*text);
}

// Whether an inline element holds block-level content among its children (through display contents).
bool holds_block_content(const LayoutHost& host, NodeId id) {
  for (NodeId child : host.layout_children(id)) {
    const css::ComputedStyle& style = host.computed_style(child);
    if (style.display == Display::None || is_out_of_flow(style) || style.float_ != css::Float::None) continue;
    if (style.display == Display::Contents ? holds_block_content(host, child) : is_block_level(style.display)) {
      return true;
    }
  }
  return false;
}

bool holds_visible_text(const LayoutHost& host, NodeId id) {
  for (NodeId child : host.layout_children(id)) {
    if (host.element_kind(child).is_text() ? is_visible_text(host, child) : holds_visible_text(host, child)) {
      return true;
    }
  }
  return false;
}

InlineKind inline_kind(const LayoutHost& host, NodeId id, const css::ComputedStyle& style) {
  const ElementKind kind = host.element_kind(id);
  if (kind.is_text()) return InlineKind::Text;
  if (kind.is(TagKind::Br)) return InlineKind::ForcedBreak;
  if (kind.replaced() || is_form_control(kind) || host.intrinsic_size(id) ||
      style.display == Display::InlineBlock || style.display == Display::InlineFlex ||
      style.display == Display::InlineGrid || style.display == Display::InlineTable) {
    return InlineKind::Atomic;
  }
  return InlineKind::InlineBox;
}

struct FlowCollector {
  const LayoutHost& host;
  std::vector<FlowItem>& items;
  bool has_block = false;

  std::vector<InlineEntry>& run() {
    if (items.empty() || items.back().kind != FlowItem::Kind::InlineRun) {
      items.push_back({FlowItem::Kind::InlineRun, 0, {}});
    }
    return items.back().entries;
  }

  // An inline box's children flow in the same run, after the box itself.
  void add_inline(NodeId id, const css::ComputedStyle& style) {
    const InlineKind kind = inline_kind(host, id, style);
    run().push_back({id, kind});
    if (kind == InlineKind::InlineBox) add_children(id);
  }

  void add(NodeId id) {
    const css::ComputedStyle& style = host.computed_style(id);
    const ElementKind kind = host.element_kind(id);
    if (style.display == Display::None || kind.is_comment()) return;
    if (style.display == Display::Contents) {
      add_children(id);
      return;
    }
    if (is_out_of_flow(style) && !kind.is_text()) {
      // Between blocks a block-level box keeps its place in the flow, which gives its static position. One met
      // inside inline content, or one that was inline-level, stays in the run: the lines are not split, and line
      // flow gives it its place on them (after a line's indent and within its alignment).
      if (style.blockified_from_inline || inside_inline_content()) {
        run().push_back({id, InlineKind::OutOfFlow});
      } else {
        items.push_back({FlowItem::Kind::OutOfFlow, id, {}});
      }
      return;
    }
    if (style.float_ != css::Float::None && !kind.is_text()) {
      items.push_back({FlowItem::Kind::Float, id, {}});
      return;
    }
    const bool span = kind.is(TagKind::Span);
    const bool block = is_block_level(style.display) ||
                       (style.display == Display::Inline && !kind.is_text() &&
                        holds_block_content(host, id) && (!span || !holds_visible_text(host, id)));
    if (block) {
      has_block = true;
      items.push_back({FlowItem::Kind::Block, id, {}});
      return;
    }
    add_inline(id, style);
  }

  void add_children(NodeId id) {
    for (NodeId child : host.layout_children(id)) add(child);
  }

  // Whether the items so far end in inline content that makes lines (floats aside).
  [[nodiscard]] bool inside_inline_content() const {
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      if (item->kind == FlowItem::Kind::Float) continue;
      return item->kind == FlowItem::Kind::InlineRun &&
             std::ranges::any_of(item->entries, [&](const InlineEntry& entry) {
               if (entry.kind == InlineKind::OutOfFlow) return false;
               return entry.kind != InlineKind::Text || is_visible_text(host, entry.node_id);
             });
    }
    return false;
  }
};

constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// The left and right limits of floats overlapping the band [top, bottom).
struct FloatLimits {
  float left = 0.0f;
  float right = 0.0f;
};
FloatLimits float_limits(const std::vector<PlacedFloat>& floats, float top, float bottom, float available) {
  FloatLimits limits{0.0f, available};
  for (const PlacedFloat& f : floats) {
    if (!(f.y < bottom && top < f.y + f.height)) continue;
    if (f.side == FloatSide::Left) limits.left = max_length(limits.left, f.x + f.width);
    if (f.side == FloatSide::Right) limits.right = min_length(limits.right, f.x);
  }
  return limits;
}

float floats_bottom(const std::vector<PlacedFloat>& floats, std::optional<FloatSide> side) {
  float bottom = 0.0f;
  for (const PlacedFloat& f : floats) {
    if (!side || f.side == *side) bottom = max_length(bottom, f.y + f.height);
  }
  return bottom;
}

}  // namespace

std::optional<float> specified_content_height(const css::ComputedStyle& style, const BoxMetrics& metrics,
                                              std::optional<float> basis) {
  if (!style.height) return std::nullopt;
  using Kind = css::LengthPercentageAuto::Kind;
  std::optional<float> height;
  switch (style.height->kind) {
    case Kind::Length: height = definite_size(style.height, 0.0f, style.font.size); break;
    case Kind::Percentage:
      if (basis) height = css::resolve_percentage(*basis, style.height->percentage);
      break;
    case Kind::Calc:
      if (std::fabs(style.height->percentage) <= kLayoutEpsilon) {
        height = style.height->length_px;
      } else if (basis) {
        height = css::resolve_calc(*basis, *style.height);
      }
      break;
    default: break;
  }
  if (height && style.box_sizing == css::BoxSizing::BorderBox) {
    height = max_length(*height - metrics.vertical_frame(), 0.0f);
  }
  return height;
}

float resolve_used_height(const css::ComputedStyle& style, const BoxMetrics& metrics, float content_height,
                          std::optional<float> basis) {
  const float v_frame = metrics.vertical_frame();
  float height = content_height;
  if (auto specified = specified_content_height(style, metrics, basis)) {
    height = *specified;
  } else if (metrics.aspect_height) {
    height = *metrics.aspect_height;
  }
  height = clamp_height(style, basis.value_or(std::numeric_limits<float>::quiet_NaN()), v_frame, height);
  // A table's height is the least its rows get: rows that need more, and its captions, make it taller.
  if (style.display == Display::Table || style.display == Display::InlineTable) {
    height = max_length(height, content_height);
  }
  return height + v_frame;
}

float lay_out_box_content(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                          float viewport_width, float viewport_height, const TextMeasurer& measurer, LayoutMaps& maps,
                          std::optional<float> definite_height, ChildMargins child_margins,
                          std::optional<float> containing_width) {
  if (lays_out_by_own_display(host.computed_style(id).display)) {
    return layout_by_display(host, id, x, y, available_width, viewport_width, viewport_height, measurer, maps,
                             definite_height)
        .height;
  }
  return compute_node_size(host, id, x, y, available_width, viewport_width, viewport_height, measurer, maps,
                           definite_height, child_margins, containing_width);
}

std::vector<FlowItem> collect_flow_items(const LayoutHost& host, NodeId id) {
  std::vector<FlowItem> items;
  collect_flow_items(host, id, items);
  return items;
}

void collect_flow_items(const LayoutHost& host, NodeId id, std::vector<FlowItem>& items) {
  collect_flow_items(host, host.layout_children(id), items);
}

void collect_flow_items(const LayoutHost& host, std::span<const NodeId> children, std::vector<FlowItem>& items) {
  items.clear();
  FlowCollector collector{host, items, false};
  for (NodeId child : children) collector.add(child);
  if (collector.has_block) {
    // Beside block children, a run of collapsible white space alone makes no anonymous block. A run with other
    // content keeps its white space: between its inline boxes it collapses to one space, as in any line (CSS Text,
    // "White Space Processing").
    std::erase_if(items, [&](const FlowItem& item) {
      return item.kind == FlowItem::Kind::InlineRun &&
             std::ranges::all_of(item.entries, [&](const InlineEntry& entry) {
               return entry.kind == InlineKind::Text && !is_visible_text(host, entry.node_id);
             });
    });
  }
}

bool run_makes_lines(const LayoutHost& host, std::span<const InlineEntry> entries, float available_width) {
  return std::ranges::any_of(entries, [&](const InlineEntry& entry) {
    switch (entry.kind) {
      case InlineKind::Text: return is_visible_text(host, entry.node_id);
      case InlineKind::Atomic:
      case InlineKind::ForcedBreak: return true;
      // An inline element's margin, border or padding at its start or end puts it on a line of its own even
      // when it holds nothing (CSS 2, "Inline formatting contexts").
      case InlineKind::InlineBox: return has_inline_edges(host.computed_style(entry.node_id), available_width);
      case InlineKind::Float:
      case InlineKind::OutOfFlow: return false;
    }
    return false;
  });
}

void record_box(LayoutMaps& maps, NodeId id, float parent_origin_x, float parent_origin_y, const Rect& border_box,
                const BoxMetrics& metrics, const css::ComputedStyle& style) {
  maps.box_rects.insert_or_assign(id, border_box);
  LayoutBox box;
  box.used_width = metrics.width;
  box.aspect_height = metrics.aspect_height;
  box.margin = metrics.margin;
  box.border = metrics.border;
  box.padding = metrics.padding;
  box.z_index = style.z_index.value_or(0);
  if (style.display == Display::ListItem) box.marker_width = max_length(style.font.size * 1.75f, 12.0f);
  const bool positioned = style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
  box.x = positioned ? border_box.x : border_box.x - parent_origin_x;
  box.y = positioned ? border_box.y : border_box.y - parent_origin_y;
  box.width = border_box.width;
  box.height = border_box.height;
  box.overflow_x = style.overflow.x;
  box.overflow_y = style.overflow.y;
  maps.boxes.boxes.insert_or_assign(id, box);

  Fragment fragment;
  fragment.border_rect = border_box;
  fragment.padding_rect = {border_box.x + metrics.border.left, border_box.y + metrics.border.top,
                           max_length(border_box.width - metrics.border.horizontal(), 0.0f),
                           max_length(border_box.height - metrics.border.vertical(), 0.0f)};
  const Rect& p = fragment.padding_rect;
  fragment.content_rect = {p.x + metrics.padding.left, p.y + metrics.padding.top,
                           max_length(p.width - metrics.padding.horizontal(), 0.0f),
                           max_length(p.height - metrics.padding.vertical(), 0.0f)};
  fragment.margin_rect = {border_box.x - metrics.margin.left, border_box.y - metrics.margin.top,
                          border_box.width + metrics.margin.horizontal(),
                          border_box.height + metrics.margin.vertical()};
  fragment.scrollable_overflow = border_box;
  fragment.z_index = style.z_index.value_or(0);
  maps.fragments.insert_or_assign(id, fragment);
  if (style.overflow.x != css::OverflowKind::Visible || style.overflow.y != css::OverflowKind::Visible) {
    maps.overflow.insert_or_assign(id, OverflowPair{style.overflow.x, style.overflow.y});
  }
}

namespace {

// Places a float at the running y beside the floats already placed; returns its margin box.
PlacedFloat place_float(const std::vector<PlacedFloat>& floats, float running_y, float available, float width,
                        float height, FloatSide side) {
  // A float's top is never above the top of a float placed before it.
  float y = running_y;
  for (const PlacedFloat& f : floats) y = max_length(y, f.y);
  // Each step moves below at least one float, so the search ends after as many steps as there are floats.
  for (std::size_t step = 0; step <= floats.size() && !std::isnan(y); ++step) {
    // The room must hold the float over its whole height, so that floats never overlap. A float of no height
    // needs the room at y only, as the floats whose span holds y leave it.
    const auto beside = [&](const PlacedFloat& f) {
      return height > 0.0f ? f.y < y + height && y < f.y + f.height : f.y <= y && y < f.y + f.height;
    };
    FloatLimits limits{0.0f, available};
    for (const PlacedFloat& f : floats) {
      if (!beside(f)) continue;
      if (f.side == FloatSide::Left) limits.left = max_length(limits.left, f.x + f.width);
      if (f.side == FloatSide::Right) limits.right = min_length(limits.right, f.x);
    }
    if (limits.right - limits.left >= width) {
      return {side == FloatSide::Left ? limits.left : limits.right - width, y, width, height, side};
    }
    float next = y;
    for (const PlacedFloat& f : floats) {
      if (beside(f)) next = max_length(next, f.y + f.height);
    }
    if (!(next > y)) break;
    y = next;
  }
  // No float covers y any more, or y is not a number. A float wider than the room keeps its outer edge on its
  // own side's edge and overflows the other: a right float sticks out on the left.
  if (std::isnan(y)) y = 0.0f;
  return {side == FloatSide::Left ? 0.0f : available - width, y, width, height, side};
}

}  // namespace

namespace {

// A fieldset's first child, when it is a legend, is rendered in the fieldset's top border: as wide as its
// content (within the room) and as tall as it needs, with the border line across its middle. The fieldset's
// content starts below it, pushed down by as much as the legend is taller than the top border.
std::optional<NodeId> rendered_legend(const LayoutHost& host, NodeId fieldset, const std::vector<FlowItem>& items) {
  if (items.empty() || !host.element_kind(fieldset).is(TagKind::Fieldset)) return std::nullopt;
  const FlowItem& first = items.front();
  if (first.kind != FlowItem::Kind::Block || !host.element_kind(first.node_id).is(TagKind::Legend)) {
    return std::nullopt;
  }
  return first.node_id;
}

// Lays the legend out in the top border of the box whose content starts at (x, y); returns how far it pushes
// that content down.
float place_rendered_legend(const LayoutHost& host, NodeId legend, const BoxMetrics& fieldset, float x, float y,
                            float available_width, float viewport_width, float viewport_height,
                            const TextMeasurer& measurer, LayoutMaps& maps) {
  const css::ComputedStyle& style = host.computed_style(legend);
  BoxMetrics m = resolve_box_metrics(style, available_width);
  float width = 0.0f;
  if (apply_intrinsic_box(host, legend, available_width, style, m, &measurer) || m.width) {
    width = *m.width;
  } else {
    const float room = max_length(available_width - m.margin.horizontal() - m.horizontal_frame(), 0.0f);
    width = min_length(max_content_width(host, legend, available_width, measurer, &maps),
                       max_length(min_content_width(host, legend, available_width, measurer, &maps), room));
    width = clamp_width(style, available_width, m.horizontal_frame(), width);
  }
  const float top = y - fieldset.padding.top - fieldset.border.top + m.margin.top;
  const float content =
      lay_out_box_content(host, legend, x + m.margin.left + m.border.left + m.padding.left,
                          top + m.border.top + m.padding.top, width, viewport_width, viewport_height, measurer, maps,
                          specified_content_height(style, m, std::nullopt), ChildMargins::Contained);
  const float border_height = resolve_used_height(style, m, content, std::nullopt);
  record_box(maps, legend, x, y, {x + m.margin.left, top, width + m.horizontal_frame(), border_height}, m, style);
  return max_length(border_height + m.margin.vertical() - fieldset.border.top, 0.0f);
}

// A float met between pieces of inline content belongs to their lines (CSS 2, "Floats"): the run before it, the
// float and the run after it become one run, in which line flow places the float where it meets it.
void keep_floats_on_their_lines(std::vector<FlowItem>& items) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    FlowItem& item = items[i];
    // Runs follow one another only where a float stood between them.
    const bool joins = kept > 0 && items[kept - 1].kind == FlowItem::Kind::InlineRun &&
                       (item.kind == FlowItem::Kind::Float || item.kind == FlowItem::Kind::InlineRun);
    if (!joins) {
      if (kept != i) items[kept] = std::move(item);
      ++kept;
      continue;
    }
    std::vector<InlineEntry>& run = items[kept - 1].entries;
    if (item.kind == FlowItem::Kind::Float) {
      run.push_back({item.node_id, InlineKind::Float});
    } else {
      run.insert(run.end(), item.entries.begin(), item.entries.end());
    }
  }
  items.resize(kept);
}

// The first formatted line's indent: text-indent's length plus its share of the containing block's width.
float first_line_indent(const css::ComputedStyle& style, float width) {
  return style.text.text_indent + style.text.text_indent_percent * width / 100.0f;
}

// A container's children in normal flow, one flow item after another: a rendered legend sits in the top border,
// inline runs break into lines, floats go beside the flow, and block children stack below each other with
// their vertical margins collapsed (CSS 2, "Visual formatting model" and "Box model").
class BlockFlow final : public InlineFloatPlacer {
 public:
  // With `children`, only those of the container's children are laid out, as the content of an anonymous block.
  BlockFlow(const LayoutHost& host, NodeId id, float x, float y, float available_width, float viewport_width,
            float viewport_height, const TextMeasurer& measurer, LayoutMaps& maps,
            std::optional<float> definite_height, ChildMargins child_margins, std::optional<float> containing_width,
            std::optional<std::span<const NodeId>> children = std::nullopt)
      : host_(host), id_(id), children_(children), x_(x), y_(y), available_width_(available_width),
        viewport_width_(viewport_width),
        viewport_height_(viewport_height), measurer_(measurer), maps_(maps), definite_height_(definite_height),
        style_(host.computed_style(id)), own_(resolve_box_metrics(style_, containing_width.value_or(available_width))),
        sealed_(child_margins == ChildMargins::Contained || is_root_box(host, id) ||
                forms_formatting_context(style_)),
        top_collapses_(!sealed_ && own_.border.top <= kLayoutEpsilon && own_.padding.top <= kLayoutEpsilon),
        formatting_context_(sealed_) {}

  // Lays out every flow item in document order; returns the container's content height.
  float lay_out() {
    LayoutScratch<std::vector<FlowItem>> items;
    if (children_) {
      collect_flow_items(host_, *children_, *items);
    } else {
      collect_flow_items(host_, id_, *items);
    }
    keep_floats_on_their_lines(*items);
    const std::optional<NodeId> legend = rendered_legend(host_, id_, *items);
    for (const FlowItem& item : *items) {
      if (legend && item.node_id == *legend && item.kind == FlowItem::Kind::Block) {
        lay_out_legend(*legend);
        continue;
      }
      switch (item.kind) {
        case FlowItem::Kind::InlineRun: lay_out_inline_run(item.entries); break;
        case FlowItem::Kind::Float: lay_out_float(item.node_id); break;
        case FlowItem::Kind::Block: lay_out_block(item.node_id); break;
        case FlowItem::Kind::OutOfFlow: note_static_position(item.node_id); break;
      }
    }
    return content_height();
  }

 private:
  // A block child as its steps size and place it, in the container's content-box coordinates.
  struct BlockChild {
    NodeId id = 0;
    const css::ComputedStyle& style;
    BoxMetrics metrics;
    bool intrinsic = false;  // sized by what the element has of its own, with no content laid out
    float top = 0.0f;        // the border box's top
    float offset_x = 0.0f;   // the border box's left
    float width = 0.0f;      // the content width
  };

  // The margins collapsed so far and not yet given to any box.
  [[nodiscard]] float collapsed() const { return positive_ > 0.0f ? positive_ + negative_ : negative_; }

  void lay_out_legend(NodeId legend) {
    cursor_ = place_rendered_legend(host_, legend, own_, x_, y_, available_width_, viewport_width_,
                                    viewport_height_, measurer_, maps_);
    first_ = false;
    top_open_ = false;
  }

  // The margins above an inline run separate it from what is above; its lines start at the cursor. The first
  // line of the container's content takes its text-indent. A run that makes no line (white space alone) leaves
  // the flow as it was.
  void lay_out_inline_run(const std::vector<InlineEntry>& entries) {
    const float margins = (top_open_ && top_collapses_) ? 0.0f : collapsed();
    float cursor = cursor_ + margins;
    const InlineRunFrame frame{first_ ? first_line_indent(style_, available_width_) : 0.0f, this};
    if (!flow_inline_run(host_, entries, x_, y_, available_width_, measurer_, maps_, cursor, floats_, frame)) return;
    cursor_ = cursor;
    positive_ = negative_ = 0.0f;
    first_ = false;
    top_open_ = false;
    last_was_block_ = false;
  }

  // An absolutely or fixed positioned box between blocks is sized after the flow, from its static position:
  // where it would stand were it an empty block there, below the margins collapsed so far unless they still
  // collapse with the container's own top margin (CSS 2, "Absolute positioning").
  void note_static_position(NodeId id) {
    const float margins = (top_open_ && top_collapses_) ? 0.0f : collapsed();
    maps_.static_positions.insert_or_assign(id, StaticPosition{0.0f, cursor_ + margins});
  }

  // A float between blocks goes below the margins collapsed so far, as the next block would, unless they still
  // collapse with this container's own top margin.
  void lay_out_float(NodeId id) {
    place_sized_float(size_float(id), (top_open_ && top_collapses_) ? cursor_ : cursor_ + collapsed());
  }

  // The floats placed inside the container when it forms no formatting context of its own (none when it
  // does: it holds them), in its content box's coordinates.
  [[nodiscard]] std::span<const PlacedFloat> escaping_floats() const {
    if (formatting_context_) return {};
    return floats_;
  }

  // A float met on a line: line flow places it.
  [[nodiscard]] float margin_box_width(NodeId id) override {
    const SizedFloat& sized = sized_float(id);
    return sized.border_width + sized.metrics.margin.horizontal();
  }
  void place(NodeId id, float top) override { place_sized_float(sized_float(id), top); }

  // A float laid out by its own display at its width: its own width, else its content's within the room.
  struct SizedFloat {
    NodeId id = 0;
    BoxMetrics metrics;
    float border_width = 0.0f;
    float border_height = 0.0f;
  };

  [[nodiscard]] SizedFloat size_float(NodeId id) {
    const css::ComputedStyle& style = host_.computed_style(id);
    SizedFloat sized{id, resolve_box_metrics(style, available_width_)};
    BoxMetrics& m = sized.metrics;
    const float fill = max_length(available_width_ - m.margin.horizontal() - m.horizontal_frame(), 0.0f);
    float width = 0.0f;
    if (apply_intrinsic_box(host_, id, available_width_, style, m, &measurer_) || m.width) {
      width = *m.width;
    } else {
      // A float without a width shrinks to its content, within the room the line leaves, but never below the
      // widest piece of its content that cannot be cut.
      width = preferred_width(host_, id, available_width_, measurer_, maps_);
      if (width > fill) width = max_length(fill, min_content_width(host_, id, available_width_, measurer_, &maps_));
    }
    width = clamp_width(style, available_width_, m.horizontal_frame(), width);
    float content = 0.0f;
    if (style.display == Display::Table) {
      // A table is as wide as its columns need.
      const DisplayLayoutSize table = layout_by_display(host_, id, 0.0f, 0.0f, width, viewport_width_,
                                                        viewport_height_, measurer_, maps_, std::nullopt);
      width = table.width;
      content = table.height;
    } else {
      content = lay_out_box_content(host_, id, 0.0f, 0.0f, width, viewport_width_, viewport_height_, measurer_,
                                    maps_, std::nullopt, ChildMargins::Contained);
    }
    sized.border_width = width + m.horizontal_frame();
    sized.border_height = resolve_used_height(style, m, content, std::nullopt);
    return sized;
  }

  // Floats line flow meets are sized once, when it first asks.
  const SizedFloat& sized_float(NodeId id) {
    for (const SizedFloat& sized : line_floats_) {
      if (sized.id == id) return sized;
    }
    return line_floats_.emplace_back(size_float(id));
  }

  // Places a float at `top` or lower: below the floats it clears, beside the floats already placed.
  void place_sized_float(const SizedFloat& sized, float top) {
    const css::ComputedStyle& style = host_.computed_style(sized.id);
    const BoxMetrics& m = sized.metrics;
    const PlacedFloat placed =
        place_float(floats_, clear_floats(style, top), available_width_, sized.border_width + m.margin.horizontal(),
                    sized.border_height + m.margin.vertical(),
                    style.float_ == css::Float::Right ? FloatSide::Right : FloatSide::Left);
    floats_.push_back(placed);
    record_box(maps_, sized.id, x_, y_,
               {x_ + placed.x + m.margin.left, y_ + placed.y + m.margin.top, sized.border_width, sized.border_height},
               m, style);
  }

  // A block child, step by step: its top margin joins the margins above it, clearance moves it below the
  // floats it clears, it takes its width and narrows beside the floats it flows past, its content is laid out
  // (a table by its own rules), its height follows its aspect ratio, a relatively positioned box moves by its
  // insets, and the flow goes on below it.
  void lay_out_block(NodeId id) {
    if (takes_no_place_in_flow(id)) return;
    const css::ComputedStyle& style = host_.computed_style(id);
    BlockChild child{.id = id, .style = style, .metrics = resolve_box_metrics(style, available_width_)};
    child.intrinsic = apply_intrinsic_box(host_, id, available_width_, style, child.metrics, &measurer_);
    const CollapsibleMargins margins = collapsible_margins(host_, id, available_width_, &maps_);
    const float flow_top = collapse_top_margin(margins);
    child.top = clear_floats(style, flow_top);
    const bool cleared = child.top > flow_top;
    resolve_width(child);
    float content = 0.0f;
    if (avoids_floats(child)) {
      content = lay_out_clear_of_floats(child);
    } else {
      narrow_beside_floats(child);
      content = lay_out_content(child);
    }
    const float border_height = used_height(child, content);
    Rect border_box{x_ + child.offset_x, y_ + child.top, child.width + child.metrics.horizontal_frame(),
                    border_height};
    offset_relatively(child, border_box);
    record_box(maps_, id, x_, y_, border_box, child.metrics, style);
    advance_below(child, margins, cleared, border_height);
  }

  // A text node that is a block takes part unless it is collapsible white space: a generated box with empty
  // content (the clearing idiom) does. A positioned or floating text node (a generated box taken out of the
  // flow) has no place in it.
  [[nodiscard]] bool takes_no_place_in_flow(NodeId id) const {
    if (is_ignorable_child(host_, id)) return true;
    return !host_.element_kind(id).is_element() &&
           (is_out_of_flow(host_.computed_style(id)) || host_.computed_style(id).float_ != css::Float::None);
  }

  // Joins the child's top margin to the margins above it; returns where its border box would start without
  // clearance.
  float collapse_top_margin(const CollapsibleMargins& margins) {
    float top_margin = 0.0f;
    if (margins.collapses_through) {
      // A box its margins collapse through sits where its top margin puts it, collapsed with those of the
      // empty boxes inside it; its bottom margin joins only the margins below it.
      const float p = max_length(positive_, margins.sealed_top_positive);
      const float n = min_length(negative_, margins.sealed_top_negative);
      top_margin = p > 0.0f ? p + n : n;
    }
    positive_ = max_length(positive_, margins.top_positive);
    negative_ = min_length(negative_, margins.top_negative);
    if (!margins.collapses_through) top_margin = collapsed();
    return (top_open_ && top_collapses_) ? cursor_ : cursor_ + top_margin;
  }

  // Clearance: the top moves below the bottom of every earlier float on the sides the child clears.
  [[nodiscard]] float clear_floats(const css::ComputedStyle& style, float flow_top) const {
    float top = flow_top;
    if (style.clear == css::Clear::Left || style.clear == css::Clear::Both) {
      top = max_length(top, floats_bottom(floats_, FloatSide::Left));
    }
    if (style.clear == css::Clear::Right || style.clear == css::Clear::Both) {
      top = max_length(top, floats_bottom(floats_, FloatSide::Right));
    }
    return top;
  }

  // The child's used width: its own, else all the room; fit-content as wide as its content wants, no narrower
  // than its longest unbreakable piece, within the room left; min-content and max-content those widths of its
  // content, whatever the room.
  void resolve_width(BlockChild& child) {
    using Kind = css::LengthPercentageAuto::Kind;
    BoxMetrics& m = child.metrics;
    const css::ComputedStyle& style = child.style;
    child.width = m.width.value_or(max_length(available_width_ - m.margin.horizontal() - m.horizontal_frame(), 0.0f));
    const Kind kind = style.width ? style.width->kind : Kind::Auto;
    if (!child.intrinsic && (kind == Kind::FitContent || kind == Kind::MinContent || kind == Kind::MaxContent)) {
      const float room = max_length(available_width_ - m.margin.horizontal() - m.horizontal_frame(), 0.0f);
      const float max_content = max_content_width(host_, child.id, available_width_, measurer_, &maps_);
      const float min_content = min_content_width(host_, child.id, available_width_, measurer_, &maps_);
      float content = min_length(max_content, max_length(min_content, room));
      if (kind == Kind::MinContent) content = min_content;
      if (kind == Kind::MaxContent) content = max_length(max_content, min_content);
      child.width = clamp_width(style, available_width_, m.horizontal_frame(), content);
      spread_auto_margins(style, available_width_, child.width, m);
    }
    child.offset_x = m.margin.left;
  }

  // A box that shares the container's formatting context starts after the floats beside its top and fits in the
  // room between them.
  void narrow_beside_floats(BlockChild& child) const {
    const BoxMetrics& m = child.metrics;
    if (floats_.empty()) return;
    const FloatLimits limits = float_limits(floats_, child.top, child.top + 1.0f, available_width_);
    const float space = limits.right - limits.left;
    if (limits.left > kLayoutEpsilon || space < available_width_) {
      child.offset_x = limits.left + m.margin.left;
      child.width = min_length(child.width, max_length(space - m.margin.horizontal() - m.horizontal_frame(), 0.0f));
    }
  }

  // A box that forms a formatting context of its own: a flex, grid or table box, or a block that holds its floats.
  [[nodiscard]] static bool avoids_floats(const BlockChild& child) {
    const Display display = child.style.display;
    return display == Display::Flex || display == Display::Grid || display == Display::Table ||
           forms_formatting_context(child.style);
  }

  // Such a box keeps its border box clear of the floats' margin boxes (CSS 2, "Floats"): beside them, an automatic
  // width narrowed to the room they leave, its margins measured from the container's edges; below the floats
  // where it does not fit. Its height decides which floats it passes, so it is laid out again when the room over
  // its whole height is narrower than the room at its top.
  float lay_out_clear_of_floats(BlockChild& child) {
    if (floats_.empty()) return lay_out_content(child);
    const BoxMetrics metrics = child.metrics;
    const float fixed_width = child.width;
    const bool fills = !child.intrinsic && is_auto_size(child.style.width);
    const float frame = metrics.horizontal_frame();
    float top = child.top;
    float band_height = 0.0f;
    float content = 0.0f;
    // Each pass either moves below a float or narrows the room to what a taller band leaves, so the passes end.
    for (std::size_t pass = 0; pass <= 2 * floats_.size() + 1; ++pass) {
      const float band_bottom = top + max_length(band_height, 1.0f);
      const FloatLimits limits = float_limits(floats_, top, band_bottom, available_width_);
      const float left = max_length(limits.left, metrics.margin.left);
      const float right = min_length(limits.right, available_width_ - metrics.margin.right);
      const bool beside = limits.left > kLayoutEpsilon || limits.right < available_width_;
      const float width =
          beside && fills ? clamp_width(child.style, available_width_, frame, max_length(right - left - frame, 0.0f))
                          : fixed_width;
      if (beside && width + frame > right - left + 0.01f) {
        const std::optional<float> below = next_float_bottom(top, band_bottom);
        if (!below) break;
        top = *below;
        band_height = 0.0f;
        continue;
      }
      child.metrics = metrics;
      child.top = top;
      child.width = width;
      child.offset_x = beside ? beside_floats_x(child.style, limits, left, right, width + frame) : metrics.margin.left;
      content = lay_out_content(child);
      if (beside && child.width + frame > right - left + 0.01f) {
        // Laid out, it is wider than the room (a table's columns, a minimum width): it goes below the floats.
        const std::optional<float> below = next_float_bottom(top, band_bottom);
        if (!below) break;
        top = *below;
        band_height = 0.0f;
        continue;
      }
      const float height = used_height(child, content);
      if (height <= band_height + 0.01f || !beside) return content;
      const FloatLimits whole = float_limits(floats_, top, top + max_length(height, 1.0f), available_width_);
      if (whole.left == limits.left && whole.right == limits.right) return content;
      band_height = height;
    }
    // No float is left to pass: the box goes where the floats no longer reach, or stays where it was laid out.
    if (top != child.top) {
      child.metrics = metrics;
      child.top = top;
      child.width = fixed_width;
      child.offset_x = metrics.margin.left;
      content = lay_out_content(child);
    }
    return content;
  }

  // Where a box `outer` wide (its border box) starts in the room [left, right) beside floats: auto margins share
  // out the room between the floats themselves.
  [[nodiscard]] static float beside_floats_x(const css::ComputedStyle& style, const FloatLimits& limits, float left,
                                             float right, float outer) {
    const bool left_auto = style.margin.left.kind == css::LengthPercentageAuto::Kind::Auto;
    const bool right_auto = style.margin.right.kind == css::LengthPercentageAuto::Kind::Auto;
    const float free_space = max_length(limits.right - limits.left - outer, 0.0f);
    if (left_auto && right_auto) return limits.left + free_space * 0.5f;
    if (left_auto) return max_length(right - outer, left);
    return left;
  }

  // The nearest bottom below `top` of the floats overlapping the band [top, bottom), if any.
  [[nodiscard]] std::optional<float> next_float_bottom(float top, float bottom) const {
    std::optional<float> next;
    for (const PlacedFloat& f : floats_) {
      const float f_bottom = f.y + f.height;
      if (!(f.y < bottom && top < f_bottom) || !(f_bottom > top)) continue;
      next = next ? min_length(*next, f_bottom) : f_bottom;
    }
    return next;
  }

  // Lays out the child's content at its place; returns the content height (0 for a box sized by itself).
  float lay_out_content(BlockChild& child) {
    if (child.intrinsic) return 0.0f;
    const std::optional<float> basis = specified_content_height(child.style, child.metrics, definite_height_);
    if (child.style.display == Display::Table) return lay_out_table(child, basis);
    const BoxMetrics& m = child.metrics;
    const float content_x = child.offset_x + m.border.left + m.padding.left;
    const float content_y = child.top + m.border.top + m.padding.top;
    if (lays_out_by_own_display(child.style.display)) {
      const auto lay_out_at = [&](std::optional<float> height) {
        return lay_out_box_content(host_, child.id, x_ + content_x, y_ + content_y, child.width, viewport_width_,
                                   viewport_height_, measurer_, maps_, height, ChildMargins::CollapseThrough,
                                   available_width_);
      };
      const float content = lay_out_at(basis);
      // A column flex box whose minimum height is a share of this container's is as tall as that minimum when
      // its content is shorter, and its items flex into that height: it is laid out again at it.
      if (!basis) {
        if (const std::optional<float> minimum = percentage_min_height(child); minimum && *minimum > content) {
          return lay_out_at(*minimum);
        }
      }
      return content;
    }
    BlockFlow flow(host_, child.id, x_ + content_x, y_ + content_y, child.width, viewport_width_, viewport_height_,
                   measurer_, maps_, basis, ChildMargins::CollapseThrough, available_width_);
    const float content = flow.lay_out();
    // A box that forms no formatting context of its own shares this one: its floats reach past its bottom, so
    // the boxes after it flow beside them and clear them.
    for (PlacedFloat placed : flow.escaping_floats()) {
      placed.x += content_x;
      placed.y += content_y;
      floats_.push_back(placed);
    }
    return content;
  }

  // The content height a column flex child's percentage (or calc) min-height asks for against this container's
  // definite height; none for any other child. A min-height in px the flex layout applies itself.
  [[nodiscard]] std::optional<float> percentage_min_height(const BlockChild& child) const {
    const css::ComputedStyle& style = child.style;
    const bool column = style.flex_direction == css::FlexDirection::Column ||
                        style.flex_direction == css::FlexDirection::ColumnReverse;
    if (!definite_height_ || (style.display != Display::Flex && style.display != Display::InlineFlex) || !column) {
      return std::nullopt;
    }
    const ResolvedLength minimum = min_height_length(style);
    if (minimum.kind != ResolvedLength::Kind::Percent && minimum.kind != ResolvedLength::Kind::Calc) return std::nullopt;
    float height = minimum.resolve(*definite_height_);
    if (style.box_sizing == css::BoxSizing::BorderBox) height -= child.metrics.vertical_frame();
    return max_length(height, 0.0f);
  }

  // A table's width and height measure the box its box-sizing names, as any block's do, and an automatic table
  // is as wide as its columns need: centred by auto margins, it is laid out again at its new place.
  float lay_out_table(BlockChild& child, std::optional<float> basis) {
    BoxMetrics& m = child.metrics;
    const DisplayLayoutSize table = layout_by_display(
        host_, child.id, x_ + child.offset_x + m.border.left + m.padding.left,
        y_ + child.top + m.border.top + m.padding.top, child.width, viewport_width_, viewport_height_, measurer_,
        maps_, basis);
    float content = table.height;
    if (table.width != child.width) {
      const float old_left = m.margin.left;
      child.width = table.width;
      m.width = child.width;
      spread_auto_margins(child.style, available_width_, child.width, m);
      if (m.margin.left != old_left) {
        child.offset_x += m.margin.left - old_left;
        content = layout_by_display(host_, child.id, x_ + child.offset_x + m.border.left + m.padding.left,
                                    y_ + child.top + m.border.top + m.padding.top, child.width, viewport_width_,
                                    viewport_height_, measurer_, maps_, basis)
                      .height;
      }
    }
    return content;
  }

  // The border-box height. With an aspect ratio and an automatic height, the height follows the width; content
  // taller than that wins unless min-height or clipping says no.
  [[nodiscard]] float used_height(const BlockChild& child, float content) const {
    const css::ComputedStyle& style = child.style;
    const BoxMetrics& m = child.metrics;
    BoxMetrics height_metrics = m;
    if (!child.intrinsic && is_auto_size(style.height) && style.aspect_ratio && *style.aspect_ratio > 0.0f) {
      const Gutters gutters = scrollbar_gutters(style);
      const float ratio = *style.aspect_ratio;
      const float derived = style.box_sizing == css::BoxSizing::BorderBox
                                ? max_length((child.width + m.horizontal_frame()) / ratio - m.vertical_frame(), 0.0f)
                                : (child.width + gutters.left + gutters.right) / ratio;
      const bool content_may_win =
          is_auto_size(style.min_height) &&
          (style.overflow.y == css::OverflowKind::Visible || style.overflow.y == css::OverflowKind::Clip);
      content = content_may_win ? max_length(derived, content) : derived;
      height_metrics.aspect_height.reset();
    }
    return resolve_used_height(style, height_metrics, content, definite_height_);
  }

  // A relatively positioned box moves by its insets; the flow goes on from where it stood.
  void offset_relatively(const BlockChild& child, Rect& border_box) {
    if (child.style.position != css::PositionKind::Relative) return;
    const bool definite = definite_height_.has_value();
    const float height_basis = definite_height_.value_or(0.0f);
    const auto [dx, dy] = relative_shift(child.style, available_width_, definite, height_basis);
    border_box.x += dx;
    border_box.y += dy;
    if (auto offsets = resolve_relative_insets(child.style, available_width_, definite, height_basis)) {
      maps_.relative_offsets.insert_or_assign(child.id, *offsets);
    }
  }

  // The cursor moves below the child and its bottom margins wait for what comes next. Clearance separates the
  // margins above a box from those below it, so a cleared empty box still holds the flow below the floats.
  void advance_below(const BlockChild& child, const CollapsibleMargins& margins, bool cleared, float border_height) {
    if (!margins.collapses_through || cleared) {
      cursor_ = child.top + border_height;
      positive_ = margins.bottom_positive;
      negative_ = margins.bottom_negative;
      top_open_ = false;
    }
    first_ = false;
    last_was_block_ = true;
  }

  // The content height: down to the last box, with the margins below it unless they collapse through the
  // container's bottom; a container that clips also holds its floats.
  [[nodiscard]] float content_height() const {
    const auto min_height_is_zero = [&] {
      if (is_auto_size(style_.min_height)) return true;
      const std::optional<float> min = definite_size(style_.min_height, 0.0f, style_.font.size);
      return !min || *min == 0.0f;
    };
    const bool bottom_collapses = last_was_block_ && !sealed_ && own_.border.bottom <= kLayoutEpsilon &&
                                  own_.padding.bottom <= kLayoutEpsilon && is_auto_size(style_.height) &&
                                  min_height_is_zero();
    // Margins of empty boxes that still collapse with the container's top margin went there, not here.
    const bool gone_to_top = top_open_ && top_collapses_;
    float result = bottom_collapses || gone_to_top ? cursor_ : cursor_ + collapsed();
    if (formatting_context_) result = max_length(result, floats_bottom(floats_, std::nullopt));
    return result;
  }

  const LayoutHost& host_;
  const NodeId id_;
  const std::optional<std::span<const NodeId>> children_;
  const float x_;
  const float y_;
  const float available_width_;
  const float viewport_width_;
  const float viewport_height_;
  const TextMeasurer& measurer_;
  LayoutMaps& maps_;
  const std::optional<float> definite_height_;
  const css::ComputedStyle& style_;
  const BoxMetrics own_;
  // Whether the children's margins stay inside the container's edges.
  const bool sealed_;
  const bool top_collapses_;
  // Whether the container forms a block formatting context, and so holds its floats: a box laid out on its own
  // (a float, an inline-block, a flex or grid item, a table cell, an absolutely positioned box), a root box
  // (html and body), or a box whose style says so.
  const bool formatting_context_;

  std::vector<PlacedFloat> floats_;
  std::vector<SizedFloat> line_floats_;
  float cursor_ = 0.0f;  // where the next box starts, before the margins collapsed since the last one
  float positive_ = 0.0f;  // the largest positive and the most negative of the margins collapsed so far
  float negative_ = 0.0f;
  bool first_ = true;
  // Whether the margins collapsed so far still meet the container's top margin: no line, legend or box that
  // margins do not collapse through has come yet.
  bool top_open_ = true;
  bool last_was_block_ = false;
};

}  // namespace

float compute_node_size(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                        float viewport_width, float viewport_height, const TextMeasurer& measurer, LayoutMaps& maps,
                        std::optional<float> definite_height, ChildMargins child_margins,
                        std::optional<float> containing_width) {
  return BlockFlow(host, id, x, y, available_width, viewport_width, viewport_height, measurer, maps, definite_height,
                   child_margins, containing_width)
      .lay_out();
}

float lay_out_anonymous_block(const LayoutHost& host, NodeId container, std::span<const NodeId> children, float x,
                              float y, float available_width, float viewport_width, float viewport_height,
                              const TextMeasurer& measurer, LayoutMaps& maps) {
  return BlockFlow(host, container, x, y, available_width, viewport_width, viewport_height, measurer, maps,
                   std::nullopt, ChildMargins::Contained, std::nullopt, children)
      .lay_out();
}

}  // namespace morva::web
