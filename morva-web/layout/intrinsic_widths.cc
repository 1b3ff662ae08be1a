/*
 * Measures how narrow and how wide a box's content can be: its widest piece that cannot be cut,
 * and its widest line when nothing is broken but at forced breaks. The public functions make a
 * short-lived IntrinsicWidths object that walks down the tree. Its content widths choose between
 * text, flex, grid, table and flow content, and its contributions add limits, borders, paddings
 * and margins to them, which a parent then sums or takes the largest of. The two call each other
 * for nested boxes, and content widths are kept in the caller's LayoutMaps when it gives one.
 * Contributions ask the control functions first, so a box with an intrinsic size of its own is not
 * measured by its children.
 */
#include "morva-web/layout/intrinsic_widths.h"

#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/grid/tracks.h"
#include "morva-web/layout/inline/inline_items.h"
#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/table/table.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

bool has_kind(const std::optional<css::LengthPercentageAuto>& value, Kind kind) {
  return value && value->kind == kind;
}

// Any other kind, and an absent value, is not definite: the width then has to come from the
// content.
bool is_definite_kind(const std::optional<css::LengthPercentageAuto>& value) {
  return has_kind(value, Kind::Length) || has_kind(value, Kind::Percentage) || has_kind(value, Kind::Calc);
}

bool is_flex(css::Display display) { return display == css::Display::Flex || display == css::Display::InlineFlex; }
bool is_grid(css::Display display) { return display == css::Display::Grid || display == css::Display::InlineGrid; }
bool is_table(css::Display display) { return display == css::Display::Table || display == css::Display::InlineTable; }

// A box's horizontal frame (borders and paddings) and its margins, auto margins counting 0.
struct Frame {
  BoxMetrics metrics;
  float frame = 0.0f;
  float margins = 0.0f;
};
// Percentages resolve against `available`. Sides run top, right, bottom, left, so indexes 3 and 1
// are the left and right margins.
Frame frame_of(const css::ComputedStyle& style, float available) {
  Frame f;
  f.metrics = resolve_box_metrics(style, available);
  f.frame = f.metrics.horizontal_frame();
  const ResolvedSides margin = resolved_margin(style);
  f.margins = margin[3].resolve(available) + margin[1].resolve(available);
  return f;
}

// Font-relative units take the box's own font size. Only meaningful for a value of kind Length,
// which callers check first.
float resolved_length(const css::LengthPercentageAuto& value, const css::ComputedStyle& style) {
  return css::resolve_px(value.length, style.font.size);
}

// Contributions are limited to the room when the box clips, or when its min-width resolves to 0 or less.
float limit_to_room(const css::ComputedStyle& style, float content, float available, float frame) {
  // No room, or less, means the room is unknown, not that nothing fits: `run_content_widths`
  // passes 0 and must still get the full widths. The negated test lets a NaN through unlimited
  // too.
  if (!(available > 0.0f)) return content;
  bool limited = style.overflow.x != css::OverflowKind::Visible;
  if (!limited && is_definite_kind(style.min_width)) {
    // A percentage min-width is resolved against the room here; one that cannot be resolved leaves
    // the content unlimited.
    const std::optional<float> min = definite_size(style.min_width, available, style.font.size);
    limited = min && *min <= 0.0f;
  }
  // The room is what the frame leaves of it: with 100 available and a frame of 20, content of 150
  // becomes 80 and content of 50 stays 50. A frame wider than the room gives 0, not a negative
  // width.
  return limited ? min_length(content, max_length(available - frame, 0.0f)) : content;
}

// Holds references to the host and the measurer, so an object must not outlive them. It keeps no
// results itself: they go to the memo, and with a null memo each query is computed again.
class IntrinsicWidths {
 public:
  IntrinsicWidths(const LayoutHost& host, const TextMeasurer& measurer, LayoutMaps* memo)
      : host_(host), measurer_(measurer), memo_(memo) {}

  // The content width alone, without the box's frame or margins; a parent that places the box
  // wants `min_contribution`.
  float min_content(NodeId id, float available) {
    return memoised(id, available, false, [&] { return compute_min_content(id, available); });
  }
  float max_content(NodeId id, float available) {
    return memoised(id, available, true, [&] { return compute_max_content(id, available); });
  }

  float min_contribution(NodeId id, float available) {
    const css::ComputedStyle& style = host_.computed_style(id);
    const Frame f = frame_of(style, available);
    // The control's width is a content width, so frame and margins are added, but it skips the
    // clamping done for other boxes. A control that can shrink to 0 still contributes its frame
    // and margins.
    if (const std::optional<float> control = control_min_content_width(host_, id, available, measurer_)) {
      return *control + f.frame + f.margins;
    }
    // A box of a fixed width contributes that width, whatever its content would need (CSS Sizing, "Intrinsic
    // Size Contributions"): its content overflows it or is clipped.
    const float content = has_kind(style.width, Kind::Length) && f.metrics.width ? *f.metrics.width
                                                                                : min_content(id, available);
    // With a content width of 200, a frame of 20, margins of 10 and no limits in play, the
    // contribution is 230.
    return clamp_min_content_contribution(style, content, available, f.frame) + f.frame + f.margins;
  }

  float max_contribution(NodeId id, float available) {
    const css::ComputedStyle& style = host_.computed_style(id);
    const Frame f = frame_of(style, available);
    if (const std::optional<float> control = control_max_content_width(host_, id, available, measurer_)) {
      return *control + f.frame + f.margins;
    }
    float content = 0.0f;
    // Percentage and calc widths count here as well as lengths, unlike in the min contribution,
    // where only a length replaces the content. A width that could not be resolved falls back to
    // the content.
    if (is_definite_kind(style.width) && f.metrics.width) {
      content = *f.metrics.width;
    } else {
      content = max_content(id, available);
    }
    content = limit_to_room(style, content, available, f.frame);
    return clamp_width(style, available, f.frame, content) + f.frame + f.margins;
  }

  // The widest of the pieces that cannot be cut, over a container's flow items.
  float min_content_of(const std::vector<FlowItem>& groups, float available) {
    // Starting at 0 means that no items give 0 and that a contribution made negative by margins
    // never lowers the result.
    float widest = 0.0f;
    for (const FlowItem& group : groups) {
      switch (group.kind) {
        case FlowItem::Kind::Block: widest = max_length(widest, min_contribution(group.node_id, available)); break;
        // A float counts as one uncut piece, at its max contribution; floats inside an inline run
        // are treated the same way below.
        case FlowItem::Kind::Float: widest = max_length(widest, max_contribution(group.node_id, available)); break;
        case FlowItem::Kind::OutOfFlow: break;
        case FlowItem::Kind::InlineRun: {
          LayoutScratch<std::vector<InlineEntry>> outermost;
          outermost_entries(host_, group.entries, *outermost);
          for (const InlineEntry& entry : *outermost) {
            float width = 0.0f;
            switch (entry.kind) {
              case InlineKind::Text:
                width = text_min_content_width(host_, entry.node_id, available, measurer_);
                break;
              case InlineKind::InlineBox:
              case InlineKind::Atomic:
                width = fixed_outer_width(entry.node_id, available)
                            .value_or(min_contribution(entry.node_id, available));
                break;
              case InlineKind::Float: width = max_contribution(entry.node_id, available); break;
              case InlineKind::ForcedBreak:
              case InlineKind::OutOfFlow: break;
            }
            widest = max_length(widest, width);
          }
          // Pieces joined across texts need at least two entries, or one inline box that may hold
          // several texts. A lone text or atomic box has nothing to join and was measured above.
          if (outermost->size() > 1 || (outermost->size() == 1 && outermost->front().kind == InlineKind::InlineBox)) {
            widest = max_length(widest, widest_joined_piece(*outermost));
          }
          break;
        }
      }
    }
    return widest;
  }

  // The widest line over a container's flow items, nothing broken but at forced breaks.
  // Floats stand on the line of the inline content beside them when nothing narrows it: the floats met since
  // the last block add to the width of the lines that follow.
  float max_content_of(const std::vector<FlowItem>& groups, float available) {
    // Floats of 50 and 30 followed by a line of 100 give 50, then 80, then 180. A block in between
    // sets the floats back to 0, so the line after it would count as 100 alone.
    float widest = 0.0f;
    float floats = 0.0f;
    for (const FlowItem& group : groups) {
      switch (group.kind) {
        case FlowItem::Kind::Block:
          floats = 0.0f;
          widest = max_length(widest, max_contribution(group.node_id, available));
          break;
        case FlowItem::Kind::Float:
          floats += max_contribution(group.node_id, available);
          widest = max_length(widest, floats);
          break;
        case FlowItem::Kind::OutOfFlow: break;
        case FlowItem::Kind::InlineRun:
          widest = max_length(widest, floats + widest_line(group.entries, available));
          break;
      }
    }
    return widest;
  }

 private:
  template <typename Compute>
  float memoised(NodeId id, float available, bool max, Compute&& compute) {
    if (memo_ == nullptr) return compute();
    // The room is keyed by its bit pattern, so equal bits match exactly with no float comparison.
    // The flag keeps the min and max widths of one node apart.
    const IntrinsicWidthKey key{id, std::bit_cast<std::uint32_t>(available), max};
    if (auto found = memo_->intrinsic_widths.find(key); found != memo_->intrinsic_widths.end()) return found->second;
    const float width = compute();
    // Computing may recurse and add entries to this same map, so the result is stored by key
    // afterwards and no iterator is held across the call.
    memo_->intrinsic_widths.insert_or_assign(key, width);
    return width;
  }

  // A flex container's items side by side (their contributions and the gaps between them), or the widest.
  template <typename Contribution>
  float flex_items_width(NodeId id, const css::ComputedStyle& style, bool side_by_side, Contribution&& contribution) {
    const std::vector<NodeId> items = collect_grid_items(host_, id);
    // Must come before the gap count below: the size is unsigned, so 0 - 1 would wrap to a huge
    // number of gaps.
    if (items.empty()) return 0.0f;
    float sum = 0.0f;
    float widest = 0.0f;
    for (NodeId item : items) {
      const float width = contribution(item);
      sum += width;
      widest = max_length(widest, width);
    }
    // Gaps lie only between items: three items of 50 with a gap of 10 give 150 + 20 = 170 side by
    // side, or 50 when stacked.
    return side_by_side ? sum + static_cast<float>(items.size() - 1) * style.column_gap : widest;
  }

  // A child in an inline run with a fixed width counts as its outer width.
  std::optional<float> fixed_outer_width(NodeId id, float available) const {
    // Takes the declared width with its frame and margins, without the control lookup and the
    // clamping of the contributions. An empty result tells the caller to use the contribution
    // instead.
    const css::ComputedStyle& style = host_.computed_style(id);
    if (!has_kind(style.width, Kind::Length)) return std::nullopt;
    const Frame f = frame_of(style, available);
    if (!f.metrics.width) return std::nullopt;
    return *f.metrics.width + f.frame + f.margins;
  }

  float compute_min_content(NodeId id, float available) {
    const css::ComputedStyle& style = host_.computed_style(id);
    if (is_flex(style.display)) {
      const bool row = style.flex_direction == css::FlexDirection::Row ||
                       style.flex_direction == css::FlexDirection::RowReverse;
      // Only a row that cannot wrap needs all its items beside each other. In a wrapping row each
      // item can have its own line, and in a column it always has, so the widest one decides.
      return flex_items_width(id, style, row && style.flex_wrap == css::FlexWrap::Nowrap,
                              [&](NodeId item) { return min_contribution(item, available); });
    }
    if (is_grid(style.display)) return grid_content_width(host_, id, GridContentWidth::MinContent, measurer_, memo_);
    if (is_table(style.display)) return table_content_widths(host_, id, measurer_, memo_).min;
    LayoutScratch<std::vector<FlowItem>> groups;
    collect_flow_items(host_, id, *groups);
    // With no flow items the node may be a text itself, or a box whose width comes from a control
    // or a fixed length; this call handles all three and gives 0 for a node with no text.
    if (groups->empty()) return text_min_content_width(host_, id, available, measurer_);
    return min_content_of(*groups, available);
  }

  float compute_max_content(NodeId id, float available) {
    const css::ComputedStyle& style = host_.computed_style(id);
    // The control check comes first because a control's size does not come from its flow content.
    if (const std::optional<float> control = control_max_content_width(host_, id, available, measurer_)) {
      return *control;
    }
    if (has_kind(style.width, Kind::Length)) return resolved_length(*style.width, style);
    if (const std::optional<std::string_view> text = host_.node_text(id)) {
      const PreparedText item = prepare_text_widths(id, *text, style, measurer_);
      return measurer_.measure_text_for_layout(item.preserve_spaces ? item.transformed_text() : item.collapsed_text(),
                                               style);
    }
    if (is_flex(style.display)) {
      const bool column = style.flex_direction == css::FlexDirection::Column ||
                          style.flex_direction == css::FlexDirection::ColumnReverse;
      // Wrapping is ignored here, unlike in the min width: a row that may wrap is still widest
      // with all its items on one line.
      return flex_items_width(id, style, !column, [&](NodeId item) { return max_contribution(item, available); });
    }
    if (is_grid(style.display)) return grid_content_width(host_, id, GridContentWidth::MaxContent, measurer_, memo_);
    if (is_table(style.display)) return table_content_widths(host_, id, measurer_, memo_).max;
    LayoutScratch<std::vector<FlowItem>> groups;
    collect_flow_items(host_, id, *groups);
    return max_content_of(*groups, available);
  }

  // Texts set one after the other with no break opportunity between them (a word and the comma after its inline
  // element) cannot be cut apart: the widest such joined piece of the run, walking its texts in order through
  // its inline elements. Pieces within one text are measured on their own elsewhere; the edges of the inline
  // elements between joined texts are not counted.
  float widest_joined_piece(std::span<const InlineEntry> outermost) {
    // One state runs through all the entries, so that a piece can continue from inside one inline
    // element into the text after it.
    JoinedPieces pieces;
    for (const InlineEntry& entry : outermost) join_texts(entry.kind, entry.node_id, pieces);
    return pieces.widest;
  }

  // The piece being built and what is needed to tell whether the next text continues it.
  struct JoinedPieces {
    float widest = 0.0f;
    float piece = 0.0f;         // the width of the piece the last text ended in, joined to those before it
    std::string last_segment;   // the last unbreakable segment of the last text
    bool open = false;          // the last text ended with no space: what follows may join it
  };

  void join_texts(InlineKind kind, NodeId id, JoinedPieces& pieces) {
    switch (kind) {
      case InlineKind::InlineBox:
        // Inline boxes are walked in document order with the same state, and entering or leaving
        // one does not close the piece: a word of 40 in an element and a comma of 5 after it make
        // a piece of 45.
        for (NodeId child : host_.layout_children(id)) {
          const css::ComputedStyle& child_style = host_.computed_style(child);
          if (child_style.display == css::Display::None) continue;
          // A node that is neither an element nor a text has nothing to measure and leaves the
          // piece as it was.
          if (!host_.element_kind(child).is_element() && !host_.node_text(child)) continue;
          if (leaves_the_line(host_, child, child_style)) continue;
          join_texts(child_kind(host_, child, child_style), child, pieces);
        }
        return;
      case InlineKind::Text: break;
      case InlineKind::OutOfFlow: return;  // takes no room, so the texts around it still join
      case InlineKind::Atomic:
      case InlineKind::ForcedBreak:
      // These stand between the texts around them, so the next text starts a new piece.
      case InlineKind::Float: pieces.open = false; return;
    }
    const std::optional<std::string_view> text = host_.node_text(id);
    // An empty text leaves the state alone: the texts on either side of it can still join.
    if (!text || text->empty()) return;
    const css::ComputedStyle& style = host_.computed_style(id);
    const PreparedText item = prepare_text_widths(id, *text, style, measurer_);
    std::string_view shown = item.preserve_spaces ? item.transformed_text() : item.collapsed_text();
    LayoutScratch<std::vector<std::string_view>> scratch;
    std::vector<std::string_view>& segments = *scratch;
    // Text that does not wrap is a single segment however many words it has. Its outer white space
    // is cut off, as the piece is measured without it.
    if (item.no_wrap) {
      while (!shown.empty() && is_layout_white_space(shown.front())) shown.remove_prefix(1);
      while (!shown.empty() && is_layout_white_space(shown.back())) shown.remove_suffix(1);
      if (!shown.empty()) segments.push_back(shown);
    } else {
      WordSegmentIterator words(shown, style.text.word_break);
      while (const std::optional<WordSegment> segment = words.next_word_segment()) segments.push_back(segment->text);
    }
    if (segments.empty()) {
      // A text of white space alone has no segment but still separates its neighbours: "a", " "
      // and "b" do not join.
      if (item.starts_with_whitespace || item.ends_with_whitespace) pieces.open = false;
      return;
    }
    const float first = measurer_.measure_text_for_layout(segments.front(), style);
    // Three conditions must hold: the text before ended without white space, this one starts
    // without it, and the characters that meet give no break opportunity.
    const bool joined = pieces.open && !item.starts_with_whitespace &&
                        !break_opportunity_between(pieces.last_segment, segments.front());
    pieces.piece = joined ? pieces.piece + first : first;
    pieces.widest = max_length(pieces.widest, pieces.piece);
    // Only the first segment can join what came before and only the last can be joined by what
    // follows. With a single segment the sum carries on, so texts of 10, 20 and 5 can chain to 35;
    // with more, the piece restarts at the last one.
    if (segments.size() > 1) pieces.piece = measurer_.measure_text_for_layout(segments.back(), style);
    // Copied rather than viewed, since the segment may point into `item`, which ends with this
    // call, while the state lives on to the next text.
    pieces.last_segment.assign(segments.back());
    pieces.open = !item.ends_with_whitespace;
  }

  // The widest line of an inline run broken only at forced breaks; a space at a line's end never counts.
  float widest_line(std::span<const InlineEntry> entries, float available) {
    float widest = 0.0f;
    float line = 0.0f;
    float pending_space = 0.0f;
    bool has_content = false;
    // A space is held back until content follows it, and only then added to the line, so one at
    // the end of a line is never counted. Floats widen the line without going through here, so a
    // space after a float that starts a line is still dropped.
    const auto add = [&](float width) {
      line += pending_space + width;
      pending_space = 0.0f;
      has_content = true;
    };
    // Forgetting the content as well as the width makes the next line drop its leading space, as
    // the first line does.
    const auto end_line = [&] {
      widest = max_length(widest, line);
      line = pending_space = 0.0f;
      has_content = false;
    };
    // Collapsible text: a space before or after it separates it from the content around it.
    const auto add_collapsed = [&](std::string_view collapsed, bool space_before, bool space_after, float space,
                                   const css::ComputedStyle& style) {
      std::string_view trimmed = collapsed;
      while (!trimmed.empty() && is_layout_white_space(trimmed.front())) trimmed.remove_prefix(1);
      while (!trimmed.empty() && is_layout_white_space(trimmed.back())) trimmed.remove_suffix(1);
      // A space counts only after content on the line. It is assigned, not added, so a space
      // ending one text and a space starting the next make one: "a " then " b" with widths 10 and
      // 12 and a space of 4 give 26.
      if (space_before && has_content) pending_space = space;
      if (!trimmed.empty()) add(measurer_.measure_text_for_layout(trimmed, style));
      if (space_after && has_content) pending_space = space;
    };
    LayoutScratch<std::vector<InlineEntry>> outermost;
    // Only the outermost entries are summed: an inline box's contribution covers what is inside
    // it, which would otherwise be counted twice.
    outermost_entries(host_, entries, *outermost);
    for (const InlineEntry& entry : *outermost) {
      switch (entry.kind) {
        case InlineKind::ForcedBreak: end_line(); break;
        case InlineKind::InlineBox:
        case InlineKind::Atomic: {
          const float width =
              fixed_outer_width(entry.node_id, available).value_or(max_contribution(entry.node_id, available));
          // A box with no width, or a negative one, is not content: a pending space stays pending,
          // and a space after it at the start of a line is still dropped.
          if (width > 0.0f) add(width);
          break;
        }
        // A float met on a line stands beside it: the line is as wide as both.
        case InlineKind::Float: line += max_contribution(entry.node_id, available); break;
        case InlineKind::OutOfFlow: break;
        case InlineKind::Text: {
          const std::optional<std::string_view> text = host_.node_text(entry.node_id);
          if (!text || text->empty()) break;
          const css::ComputedStyle& style = host_.computed_style(entry.node_id);
          const PreparedText item = prepare_text_widths(entry.node_id, *text, style, measurer_);
          if (item.preserve_spaces) {
            add(measurer_.measure_text_for_layout(item.transformed_text(), style));
            if (item.ends_with_whitespace && has_content) pending_space = item.space_width;
          } else if (style.text.white_space == css::WhiteSpace::PreLine) {
            // Each line feed ends a line; the spaces around it go.
            std::string_view rest = item.transformed_text();
            // For "ab\ncd" the first pass adds "ab", and the second closes that line before adding
            // "cd". A text ending in a line feed has an empty last segment, which closes the line
            // and adds nothing.
            for (bool first = true;; first = false) {
              const std::size_t feed = rest.find('\n');
              const std::string_view segment = rest.substr(0, feed);
              if (!first) end_line();
              const bool last = feed == std::string_view::npos;
              // The text's own leading space belongs to the first segment and its trailing space
              // to the last; spaces next to an inner line feed are dropped.
              add_collapsed(collapse_whitespace(segment), first && item.starts_with_whitespace,
                            last && item.ends_with_whitespace, item.space_width, style);
              if (last) break;
              rest.remove_prefix(feed + 1);
            }
          } else {
            add_collapsed(item.collapsed_text(), item.starts_with_whitespace, item.ends_with_whitespace,
                          item.space_width, style);
          }
          break;
        }
      }
    }
    // The last line has no break after it to close it, so it is compared here; a space still
    // pending is left out.
    return max_length(widest, line);
  }

  const LayoutHost& host_;
  const TextMeasurer& measurer_;
  // May be null; owned by the caller and shared with the grid and table measurements, which get
  // the same pointer.
  LayoutMaps* memo_;
};

}  // namespace

float min_content_width(const LayoutHost& host, NodeId id, float available_width, const TextMeasurer& measurer,
                        LayoutMaps* memo) {
  return IntrinsicWidths(host, measurer, memo).min_content(id, available_width);
}

float max_content_width(const LayoutHost& host, NodeId id, float available_width, const TextMeasurer& measurer,
                        LayoutMaps* memo) {
  return IntrinsicWidths(host, measurer, memo).max_content(id, available_width);
}

RunContentWidths run_content_widths(const LayoutHost& host, std::span<const NodeId> children,
                                    const TextMeasurer& measurer, LayoutMaps* memo) {
  LayoutScratch<std::vector<FlowItem>> groups;
  collect_flow_items(host, children, *groups);
  // One object serves both widths, so they share the memo. With a room of 0, percentages resolve
  // against 0 and `limit_to_room` limits nothing.
  IntrinsicWidths widths(host, measurer, memo);
  return {widths.min_content_of(*groups, 0.0f), widths.max_content_of(*groups, 0.0f)};
}

float min_content_contribution(const LayoutHost& host, NodeId id, float available_width,
                               const TextMeasurer& measurer, LayoutMaps* memo) {
  // Unlike `min_content_width`, the result includes the box's frame and margins.
  return IntrinsicWidths(host, measurer, memo).min_contribution(id, available_width);
}

float max_content_contribution(const LayoutHost& host, NodeId id, float available_width,
                               const TextMeasurer& measurer, LayoutMaps* memo) {
  return IntrinsicWidths(host, measurer, memo).max_contribution(id, available_width);
}

float text_min_content_width(const LayoutHost& host, NodeId id, float available_width,
                             const TextMeasurer& measurer) {
  const css::ComputedStyle& style = host.computed_style(id);
  // The order matters: a control's own width comes before a fixed length, and both come before the
  // text.
  if (const std::optional<float> control = control_min_content_width(host, id, available_width, measurer)) {
    return *control;
  }
  if (has_kind(style.width, Kind::Length)) return resolved_length(*style.width, style);
  const std::optional<std::string_view> text = host.node_text(id);
  if (!text) return 0.0f;
  const PreparedText item = prepare_text_widths(id, *text, style, measurer);
  const std::string_view shown = item.preserve_spaces ? item.transformed_text() : item.collapsed_text();
  // Without wrapping the whole text is one piece, inner spaces included.
  if (item.no_wrap) return measurer.measure_text_for_layout(shown, style);
  return widest_word_segment(shown, style, measurer);
}

// Splits at white space first and then cuts each word where its word-break value allows, measuring
// each piece alone. Text that is empty or all white space gives 0.
float widest_word_segment(std::string_view shown, const css::ComputedStyle& style, const TextMeasurer& measurer) {
  float widest = 0.0f;
  std::size_t word_start = 0;
  std::vector<std::string_view> pieces;
  const auto measure_word = [&](std::size_t end) {
    // Two spaces in a row leave an empty word, which is skipped. In "an  ox" the word ends at 2,
    // the next is empty at 3, and "ox" starts at 4.
    if (end > word_start) {
      pieces.clear();
      append_line_breaks(shown.substr(word_start, end - word_start), style.text.word_break, pieces);
      for (const std::string_view piece : pieces) {
        widest = max_length(widest, measurer.measure_text_for_layout(piece, style));
      }
    }
  };
  for (std::size_t at = 0; at < shown.size();) {
    const base::Utf8Char c = base::decode_utf8_at(shown, at);
    if (base::is_unicode_white_space(c.code_point)) {
      measure_word(at);
      word_start = at + c.length;
    }
    // Moves by whole UTF-8 characters, so a word is never cut inside one.
    at += c.length;
  }
  // The last word has no white space after it to trigger its measuring.
  measure_word(shown.size());
  return widest;
}

std::optional<float> control_max_content_width(const LayoutHost& host, NodeId id, float available_width,
                                               const TextMeasurer& measurer) {
  // An empty result, here or below, means that the box has no intrinsic size of its own and the
  // caller should measure its content.
  if (!may_have_intrinsic_box(host, id)) return std::nullopt;
  const css::ComputedStyle& style = host.computed_style(id);
  Frame f = frame_of(style, available_width);
  // May change the metrics, which is why the frame is not const; the frame and margin sums were
  // taken before and stay as they are.
  if (!apply_intrinsic_box(host, id, available_width, style, f.metrics, &measurer)) return std::nullopt;
  // A percentage or calc width depends on the room, which is not settled while intrinsic widths
  // are measured, so the control's own width is used when it has one. Otherwise the metrics below
  // decide.
  if (has_kind(style.width, Kind::Percentage) || has_kind(style.width, Kind::Calc)) {
    const std::optional<IntrinsicSize> intrinsic = host.intrinsic_size(id);
    const std::vector<std::string> labels = host.option_labels(id);
    if (const std::optional<float> width = intrinsic_control_width(
            {host.element_kind(id), host.node_text(id), host.size(id), host.cols(id), labels,
             intrinsic ? intrinsic->width : std::nullopt},
            measurer)) {
      return clamp_width(style, available_width, f.frame, *width);
    }
  }
  if (f.metrics.width) return *f.metrics.width;
  // With no width known the box fills the room: 300 available, margins of 10 and a frame of 20
  // give 270, and never less than 0.
  return max_length(available_width - f.margins - f.frame, 0.0f);
}

std::optional<float> control_min_content_width(const LayoutHost& host, NodeId id, float available_width,
                                               const TextMeasurer& measurer) {
  // Starts from the max width, which also decides whether the box is a control at all; the cases
  // below can only replace the value.
  const std::optional<float> max = control_max_content_width(host, id, available_width, measurer);
  if (!max) return std::nullopt;
  const ElementKind kind = host.element_kind(id);
  // These controls can shrink to nothing, so they do not hold their container open.
  if (kind.is(TagKind::Select) || kind.is(TagKind::Textarea) || kind.is_input(ControlKind::Text)) return 0.0f;
  const css::ComputedStyle& style = host.computed_style(id);
  if (has_kind(style.width, Kind::Percentage)) return 0.0f;
  // The percentage part counts as 0 and the length part remains: calc(50% + 30px) gives 30, and
  // calc(50% - 30px) gives 0. A calc with practically no percentage keeps the max width.
  if (has_kind(style.width, Kind::Calc) && std::fabs(style.width->percentage) > kLayoutEpsilon) {
    return max_length(style.width->length_px, 0.0f);
  }
  return max;
}

float clamp_min_content_contribution(const css::ComputedStyle& style, float content, float available_width,
                                     float frame) {
  content = limit_to_room(style, content, available_width, frame);
  const bool border_box = style.box_sizing == css::BoxSizing::BorderBox;
  // A min-width of kind Percentage leaves this at 0, as the width it would refer to is still being
  // measured.
  float lower = 0.0f;
  if (has_kind(style.min_width, Kind::Length)) {
    lower = resolved_length(*style.min_width, style);
  } else if (has_kind(style.min_width, Kind::Calc)) {
    lower = style.min_width->length_px;
    if (style.min_width->percentage != 0.0f) lower = max_length(lower, 0.0f);
  }
  // A border-box limit includes the frame but `content` does not: a min-width of 100 with a frame
  // of 30 asks for 70 of content.
  if (border_box) lower = max_length(lower - frame, 0.0f);
  // Stays without limit for a percentage max-width, and for a calc with a real percentage part.
  float upper = kNoLimit;
  if (has_kind(style.max_width, Kind::Length)) {
    upper = resolved_length(*style.max_width, style);
  } else if (has_kind(style.max_width, Kind::Calc) && std::fabs(style.max_width->percentage) <= kLayoutEpsilon) {
    upper = style.max_width->length_px;
  }
  if (border_box && upper != kNoLimit) upper = max_length(upper - frame, 0.0f);
  // The lower limit is applied last and so wins over the upper one, as CSS has it: content of 100
  // with a maximum of 80 and a minimum of 120 gives 120.
  return max_length(min_length(content, upper), lower);
}

}  // namespace morva::web
