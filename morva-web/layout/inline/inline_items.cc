/*
 * Flattens inline content into one list of items in tree order, ready for line building. Each
 * child is first classified; leaves then become an item, while an inline box recurses into its
 * children, handing down the chain of enclosing elements and the baseline shift added up so far.
 * Pieces with metrics enter the list already raised by that shift. An inline box with left or
 * right edges is bracketed by edge items, or becomes a single empty box when nothing inside it
 * makes a line. A separate filter reduces a list of entries to those that lie in no other listed
 * inline box.
 */
#include "morva-web/layout/inline/inline_items.h"

#include <algorithm>
#include <iterator>

#include "morva-base/utf8.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/resolved_length.h"

namespace morva::web {
namespace {

// Tests the raw text, before collapsing, one whole code point at a time. Empty text gives false,
// which lets the caller drop an empty text node.
bool holds_unicode_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    if (base::is_unicode_white_space(c.code_point)) return true;
    at += c.length;
  }
  return false;
}

// The room an inline element's margins and its borders and padding take at its left and right.
struct EdgeWidths {
  // Margin and frame are kept apart because an empty box covers only its frame, with the margins
  // standing beside it.
  float start_margin = 0.0f;
  float start_frame = 0.0f;
  float end_margin = 0.0f;
  float end_frame = 0.0f;

  // A negative margin can outweigh the frame: -10 with a border of 2 and padding of 3 gives -5.
  [[nodiscard]] float start() const { return start_margin + start_frame; }
  [[nodiscard]] float end() const { return end_margin + end_frame; }
};

EdgeWidths inline_edge_widths(const css::ComputedStyle& style, float available_width) {
  // The sides are left and right whatever the direction.
  const ResolvedSides margin = resolved_margin(style);
  const ResolvedSides padding = resolved_padding(style);
  // Side 3 is the left and side 1 the right. Percentages, those of the padding too, are taken of
  // the available width.
  return {margin[3].resolve(available_width),
          visible_border_width(style.border.left) + padding[3].resolve(available_width),
          margin[1].resolve(available_width),
          visible_border_width(style.border.right) + padding[1].resolve(available_width)};
}

// Whether an item puts something on its line that makes the line: text other than collapsible white space, a
// box or a break.
bool holds_line_content(const InlineItem& item) {
  // An InlineEmptyBox counts as content through the test below, so an element around an empty but
  // padded one keeps its own edge items.
  if (const auto* text = std::get_if<PreparedText>(&item)) return !text->collapsed_text().empty();
  return !std::holds_alternative<InlineEdge>(item) && !std::holds_alternative<InlineFloat>(item) &&
         !std::holds_alternative<InlineOutOfFlow>(item);
}

}  // namespace

bool has_inline_edges(const css::ComputedStyle& style, float available_width) {
  // Each side is judged by its sum: a margin of -5 beside a padding of 5 is no edge.
  const EdgeWidths edges = inline_edge_widths(style, available_width);
  return edges.start() > 0.0f || edges.end() > 0.0f;
}

bool leaves_the_line(const LayoutHost& host, NodeId id, const css::ComputedStyle& style) {
  // Text nodes stay on the line whatever position their style holds.
  return host.element_kind(id).is_element() &&
         (style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed);
}

InlineKind child_kind(const LayoutHost& host, NodeId id, const css::ComputedStyle& style) {
  const ElementKind kind = host.element_kind(id);
  // The order matters: a positioned break or image leaves the line before its tag is looked at,
  // and a floated image is a float before it is an atomic box.
  if (leaves_the_line(host, id, style)) return InlineKind::OutOfFlow;
  if (kind.is(TagKind::Br)) return InlineKind::ForcedBreak;
  if (kind.is_element() && style.float_ != css::Float::None && style.position != css::PositionKind::Absolute &&
      style.position != css::PositionKind::Fixed) {
    return InlineKind::Float;
  }
  if (kind.replaced() || is_form_control(kind)) return InlineKind::Atomic;
  const css::Display display = style.display;
  // An intrinsic size makes a box atomic under any display. Without one, displays not listed here,
  // block among them, count as text or as an inline box.
  if (!host.intrinsic_size(id) && display != css::Display::InlineBlock && display != css::Display::InlineFlex &&
      display != css::Display::InlineTable &&
      display != css::Display::InlineGrid) {
    return host.node_text(id) ? InlineKind::Text : InlineKind::InlineBox;
  }
  return InlineKind::Atomic;
}

namespace {

// Raising a piece by `shift` moves its baseline up within the line: more above it, less below.
template <typename Metrics>
void raise(Metrics& metrics, float shift) {
  // The sum of the two stays the same, and the descent may go negative: 12 and 4 raised by 5
  // become 17 and -1.
  metrics.ascent += shift;
  metrics.descent -= shift;
}

}  // namespace

float inline_baseline_shift(const css::ComputedStyle& style, const css::ComputedStyle& parent,
                            const TextMeasurer& measurer) {
  using Kind = css::VerticalAlign::Kind;
  // Positive is up. Lengths and percentages are settled here, and the keywords below need the
  // parent's font.
  if (const std::optional<float> shift = vertical_align_shift(style, measurer)) return *shift;
  switch (style.vertical_align.kind) {
    // With a parent font size of 15, sub lowers by 3 + 1 = 4 and super raises by 5 + 1 = 6.
    case Kind::Sub: return -(parent.font.size / 5.0f + 1.0f);
    case Kind::Super: return parent.font.size / 3.0f + 1.0f;
    case Kind::Middle: {
      const LineMetrics own = used_line_metrics(style, measurer);
      // The line gap counts as room below the descent. Ascent 14, descent 4 and no gap put the
      // middle 5 above the baseline; with a parent x-height of 8 the shift is 4 - 5 = -1.
      const float middle_above_baseline = (own.ascent - own.descent - own.line_gap) * 0.5f;
      return max_length(measurer.x_height(parent), 0.0f) * 0.5f - middle_above_baseline;
    }
    case Kind::TextTop: return measurer.line_metrics(parent).ascent - used_line_metrics(style, measurer).ascent;
    case Kind::TextBottom: {
      const LineMetrics own = used_line_metrics(style, measurer);
      // Brings the two bottoms level: 5 below the baseline in a parent with a descent of 4 is
      // raised by 1.
      return own.descent + own.line_gap - measurer.line_metrics(parent).descent;
    }
    // Top and bottom also end here and add no shift.
    default: return 0.0f;
  }
}

void collect_inline_items(const LayoutHost& host, InlineKind kind, NodeId id, const std::vector<NodeId>& inline_ids,
                          float available_width, const TextMeasurer& measurer, std::vector<InlineItem>& items,
                          LayoutMaps* memo, float baseline_shift) {
  switch (kind) {
    case InlineKind::Text: {
      const std::optional<std::string_view> text = host.node_text(id);
      if (!text) return;
      PreparedText item = prepare_text_run(inline_ids, id, *text, host.computed_style(id), measurer);
      // White space alone stays: it separates the words around it.
      if (item.collapsed_text().empty() && !holds_unicode_white_space(*text)) return;
      // The shift must be applied before the move, as the local item is spent afterwards.
      raise(item, baseline_shift);
      items.emplace_back(std::move(item));
      return;
    }
    case InlineKind::Atomic:
      if (auto atomic = measure_atomic_inline(host, id, inline_ids, available_width, measurer, memo)) {
        // The box's own vertical-align is already in its ascent and descent, so only the shift of
        // the elements around it is added.
        raise(*atomic, baseline_shift);
        items.emplace_back(std::move(*atomic));
      }
      return;
    case InlineKind::ForcedBreak: {
      InlineLineBreak line_break{id, inline_ids, used_line_metrics(host.computed_style(id), measurer)};
      raise(line_break.metrics, baseline_shift);
      items.emplace_back(std::move(line_break));
      return;
    }
    case InlineKind::Float:
      items.emplace_back(InlineFloat{id});
      return;
    case InlineKind::OutOfFlow:
      items.emplace_back(InlineOutOfFlow{id, !host.computed_style(id).blockified_from_inline});
      return;
    case InlineKind::InlineBox:
      break;
  }
  const css::ComputedStyle& style = host.computed_style(id);
  if (const std::optional<NodeId> parent = host.parent_of(id)) {
    // Shifts add up through nesting: super under a font size of 15 gives 6, and super again under
    // one of 12 adds 5, making 11. The parameter is a copy, so siblings are not affected.
    baseline_shift += inline_baseline_shift(style, host.computed_style(*parent), measurer);
  }
  std::vector<NodeId> inner_ids = inline_ids;
  // The list runs from the outermost element to the innermost, and this element belongs to its
  // children's lists but not to its own.
  inner_ids.push_back(id);
  const EdgeWidths edges = inline_edge_widths(style, available_width);
  const float start = edges.start();
  const float end = edges.end();
  // An index rather than an iterator, since the items added below may reallocate the vector.
  const std::size_t begin = items.size();
  if (start > 0.0f) items.emplace_back(InlineEdge{start, true});
  for (NodeId child : host.layout_children(id)) {
    const css::ComputedStyle& child_style = host.computed_style(child);
    if (child_style.display == css::Display::None) continue;
    if (!host.element_kind(child).is_element() && !host.node_text(child)) continue;
    collect_inline_items(host, child_kind(host, child, child_style), child, inner_ids, available_width, measurer,
                         items, memo, baseline_shift);
  }
  // Without an edge of positive width the element leaves no item of its own, even when it is
  // empty.
  if (start <= 0.0f && end <= 0.0f) return;
  // Looks only at what this element added; content before `begin` belongs to others.
  if (std::any_of(items.begin() + static_cast<std::ptrdiff_t>(begin), items.end(), holds_line_content)) {
    if (end > 0.0f) items.emplace_back(InlineEdge{end, false});
    return;
  }
  // Nothing inside makes a line, but the edges do: in place of its start edge the element's border box stands
  // as one piece, between its margins, and what is inside (white space, positioned boxes, floats) follows it.
  if (start > 0.0f) items.erase(items.begin() + static_cast<std::ptrdiff_t>(begin));
  LineMetrics metrics = used_line_metrics(style, measurer);
  raise(metrics, baseline_shift);
  std::vector<InlineItem> piece;
  if (edges.start_margin > 0.0f) piece.emplace_back(InlineEdge{edges.start_margin, true});
  // With margins of 4 and a frame of 3 on each side, the piece is an edge of 4, a box of 6 and an
  // edge of 4. It carries the outer ids, as the element does not enclose itself.
  piece.emplace_back(InlineEmptyBox{id, inline_ids, edges.start_frame + edges.end_frame, metrics});
  if (edges.end_margin > 0.0f) piece.emplace_back(InlineEdge{edges.end_margin, false});
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(begin), std::make_move_iterator(piece.begin()),
               std::make_move_iterator(piece.end()));
}

std::vector<InlineEntry> outermost_entries(const LayoutHost& host, std::span<const InlineEntry> entries) {
  std::vector<InlineEntry> outermost;
  outermost_entries(host, entries, outermost);
  return outermost;
}

void outermost_entries(const LayoutHost& host, std::span<const InlineEntry> entries,
                       std::vector<InlineEntry>& outermost) {
  // The inline boxes met so far, sorted: entries come in tree order, so each is mostly added at the end.
  LayoutScratch<std::vector<NodeId>> scratch;
  std::vector<NodeId>& inline_boxes = *scratch;
  const auto is_inline_box = [&inline_boxes](NodeId id) { return std::ranges::binary_search(inline_boxes, id); };
  // `entries` must not view `outermost`, or this would empty the input before it is read.
  outermost.clear();
  outermost.reserve(entries.size());
  for (const InlineEntry& entry : entries) {
    // Up through display contents ancestors, which the grouping replaced by their children.
    std::optional<NodeId> parent = host.parent_of(entry.node_id);
    // Stops at the first ancestor that is a listed inline box or has a box of its own, or when no
    // parent is left.
    while (parent && !is_inline_box(*parent) && host.computed_style(*parent).display == css::Display::Contents) {
      parent = host.parent_of(*parent);
    }
    // Testing this one ancestor is enough for deep nesting, provided each inline box is listed
    // before what it holds.
    const bool inside = parent && is_inline_box(*parent);
    if (entry.kind == InlineKind::InlineBox) {
      // Recorded even when it lies inside another, so that its own children are found to be inside
      // too. Inserting in sorted place keeps the binary search valid.
      inline_boxes.insert(std::ranges::upper_bound(inline_boxes, entry.node_id), entry.node_id);
    }
    if (!inside) outermost.push_back(entry);
  }
}

}  // namespace morva::web
