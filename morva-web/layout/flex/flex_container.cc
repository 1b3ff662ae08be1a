#include "morva-web/layout/flex/flex_container.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/display_layout.h"
#include "morva-web/layout/flex/flex_lines.h"
#include "morva-web/layout/grid/grid_flow.h"
#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/layout/content_distribution.h"
#include "morva-web/layout/relative_insets.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();  // a percentage basis that is not known
constexpr float kSingleLineSlack = 0.01f;

bool is_column(css::FlexDirection direction) {
  return direction == css::FlexDirection::Column || direction == css::FlexDirection::ColumnReverse;
}

bool border_box_sizing(const css::ComputedStyle& style) { return style.box_sizing == css::BoxSizing::BorderBox; }

// A specified size as a content size: border-box sizing takes the frame off.
float as_content_size(const css::ComputedStyle& style, float value, float frame) {
  return border_box_sizing(style) ? max_length(value - frame, 0.0f) : value;
}

// A specified size or limit as a border box: under border-box sizing it is one already, never below the frame.
float as_border_box(const css::ComputedStyle& style, float value, float frame) {
  return border_box_sizing(style) ? max_length(value, frame) : value + frame;
}

bool is_keyword_or_absent(const std::optional<css::LengthPercentageAuto>& value) {
  return !value || (value->kind != Kind::Length && value->kind != Kind::Percentage && value->kind != Kind::Calc);
}

// The border-box limits of a box's height: lengths always, percentages and calc sums only against a definite
// height. An absent min-height is the frame (no content); a keyword or an unresolvable one `otherwise_min`.
struct HeightLimits {
  float min = 0.0f;
  float max = kInfinity;

  [[nodiscard]] float clamp(float value) const { return max_length(min_length(value, max), min); }
};
HeightLimits height_limits(const css::ComputedStyle& style, std::optional<float> basis, float frame,
                           float otherwise_min) {
  HeightLimits limits;
  if (const std::optional<float> max = definite_size(style.max_height, basis.value_or(kUnknown), style.font.size)) {
    limits.max = as_border_box(style, *max, frame);
  }
  if (const std::optional<float> min = definite_size(style.min_height, basis.value_or(kUnknown), style.font.size)) {
    limits.min = as_border_box(style, *min, frame);
  } else {
    limits.min = style.min_height ? otherwise_min : frame;
  }
  return limits;
}

// The height of one line of a text: its line-height, or with line-height normal the font's own line, as the
// lines themselves measure it (a browser's anonymous block around the text is that tall).
float one_line_height(const css::ComputedStyle& style, const TextMeasurer& measurer) {
  if (style.line_height.kind != css::LineHeight::Kind::Normal) return intrinsic_line_height(style);
  const LineMetrics metrics = used_line_metrics(style, measurer);
  return metrics.ascent + metrics.descent + metrics.line_gap;
}

// What the container needs of each item besides its sizing record.
struct FlexItemState {
  const css::ComputedStyle* style = nullptr;
  std::optional<std::string_view> text;  // a text node as an item
  FlexItemSizing sizing;
  float main_size = 0.0f;  // border boxes
  float cross_size = 0.0f;
  float main_start_margin = 0.0f;  // with the share of free space an auto margin takes
  float main_end_margin = 0.0f;
  HeightLimits cross_limits;  // row containers: the item's height limits
  bool stretched = false;
};

class FlexLayoutPass {
 public:
  FlexLayoutPass(const LayoutHost& host, const ContainerFrame& frame, const TextMeasurer& measurer, LayoutMaps& maps,
                 const std::vector<NodeId>& items, std::optional<float> definite_height)
      : host_(host), frame_(frame), measurer_(measurer), maps_(maps),
        style_(with_resolved_gaps(host.computed_style(frame.id), frame.available_width, definite_height,
                                  resolved_gaps_)),
        metrics_(resolve_box_metrics(style_, frame.available_width)), width_(frame.available_width),
        height_(definite_height) {
    items_.reserve(items.size());
    for (NodeId id : items) {
      FlexItemState item;
      item.style = &host.computed_style(id);
      item.text = host.node_text(id);
      item.sizing.node = id;
      items_.push_back(item);
    }
  }

  float run() {
    if (is_column(style_.flex_direction)) return lay_out_column();
    return lay_out_row();
  }

 private:
  // ---- Row containers ----

  float lay_out_row() {
    for (FlexItemState& item : items_) size_row_item(item);
    collect_lines(true, width_, style_.column_gap);
    for (const std::vector<std::size_t>& line : lines_) {
      resolve_main_sizes(line, width_, style_.column_gap, true);
      line_cross_sizes_.push_back(hypothetical_cross_sizes(line));
    }
    const float cross_gap = lines_.size() < 2 ? 0.0f : style_.row_gap;
    const float cross_size = row_container_cross_size(cross_gap);
    std::vector<FlexLine> lines;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
      share_auto_main_margins(lines_[l], width_, style_.column_gap);
      const float line_cross = single_line_ ? cross_size : line_cross_sizes_[l];
      stretch_row_items(lines_[l], line_cross);
      lines.push_back(plan_line(lines_[l], line_cross));
    }
    store_plan(std::move(lines), style_.column_gap, cross_gap, width_, cross_size, row_justify_content());
    return cross_size;
  }

  void size_row_item(FlexItemState& item) {
    const css::ComputedStyle& style = *item.style;
    FlexItemSizing& s = item.sizing;
    s.metrics = resolve_box_metrics(style, width_);
    apply_intrinsic_box(host_, s.node, width_, style, s.metrics, &measurer_);
    fill_margins_and_factors(item, false);
    s.main_frame = s.metrics.horizontal_frame();
    s.cross_frame = s.metrics.vertical_frame();

    // A height fixed by the style is known before layout.
    if (const std::optional<float> height = definite_size(style.height, height_.value_or(kUnknown), style.font.size)) {
      s.cross_definite = true;
      s.cross_content_size = as_content_size(style, *height, s.cross_frame);
    }

    const FlexIntrinsicWidths intrinsic = flex_item_intrinsic_widths(host_, s.node, width_, measurer_, maps_);
    s.flex_base_size = row_flex_base_size(item, intrinsic.max_content);

    if (const std::optional<float> max = definite_size(style.max_width, width_, style.font.size)) {
      s.max_main_size = as_border_box(style, *max, s.main_frame);
    }
    if (const std::optional<float> min = definite_size(style.min_width, width_, style.font.size)) {
      s.min_main_size = as_border_box(style, *min, s.main_frame);
    } else {
      // The automatic minimum: no narrower than the content can get, within the maximum.
      s.min_main_size = min_length(s.max_main_size, intrinsic.min_content);
    }

    if (!s.cross_definite && has_aspect_ratio(style)) {
      const float main_content = max_length(s.hypothetical_main_size() - s.main_frame, 0.0f);
      if (main_content > 0.0f) {
        s.cross_definite = true;
        s.cross_content_size = main_content / *style.aspect_ratio;
      }
    }
    item.cross_limits = height_limits(style, height_, s.cross_frame, 0.0f);
  }

  [[nodiscard]] static bool lays_out_as_block_flow(css::Display display) {
    return display != css::Display::Flex && display != css::Display::InlineFlex && display != css::Display::Grid &&
           display != css::Display::InlineGrid && display != css::Display::Table &&
           display != css::Display::InlineTable;
  }

  // A content basis: the max-content width of what the item holds, whatever width the item has of its own
  // (the intrinsic widths answer with a fixed width where there is one).
  float content_basis(const FlexItemState& item, float max_content) const {
    const css::ComputedStyle& style = *item.style;
    const FlexItemSizing& s = item.sizing;
    const bool fixed_width = style.width && style.width->kind == Kind::Length;
    if (item.text || !fixed_width || control_max_content_width(host_, s.node, width_, measurer_) ||
        !lays_out_as_block_flow(style.display)) {
      return max_content;
    }
    const float content = run_content_widths(host_, host_.layout_children(s.node), measurer_, &maps_).max;
    return clamp_width(style, width_, s.main_frame, content) + s.main_frame;
  }

  float row_flex_base_size(const FlexItemState& item, float max_content) const {
    const css::ComputedStyle& style = *item.style;
    const FlexItemSizing& s = item.sizing;
    if (style.width && style.width->kind == Kind::FitContent) return max_content;
    if (style.flex_basis && style.flex_basis->kind == Kind::MaxContent) return content_basis(item, max_content);
    if (const std::optional<float> basis = definite_size(style.flex_basis, width_, style.font.size)) {
      return as_content_size(style, *basis, s.main_frame) + s.main_frame;
    }
    if (const std::optional<float> width = definite_size(style.width, width_, style.font.size)) {
      return as_content_size(style, *width, s.main_frame) + s.main_frame;
    }
    if (has_aspect_ratio(style) && s.cross_definite) return s.main_frame + s.cross_content_size * *style.aspect_ratio;
    return max_content;
  }

  // Each item's height for its flexed width, and the line's cross size: its tallest outer height.
  float hypothetical_cross_sizes(const std::vector<std::size_t>& line) {
    float line_cross = 0.0f;
    for (std::size_t index : line) {
      FlexItemState& item = items_[index];
      const FlexItemSizing& s = item.sizing;
      const css::ComputedStyle& style = *item.style;
      float border_height = 0.0f;
      if (s.cross_definite) {
        border_height = s.cross_content_size + s.cross_frame;
      } else {
        const float content_width = max_length(item.main_size - s.main_frame, 0.0f);
        BoxMetrics metrics = s.metrics;
        float content = 0.0f;
        if (item.text) {
          content = text_height(item, content_width);
        } else if (apply_intrinsic_box(host_, s.node, content_width, style, metrics, &measurer_)) {
          content = metrics.aspect_height.value_or(0.0f);
        } else {
          content = measure_by_display(host_, s.node, 0.0f, 0.0f, content_width, frame_.viewport_width,
                                       frame_.viewport_height, measurer_, maps_, std::nullopt)
                        .height;
        }
        border_height = resolve_used_height(style, metrics, content, height_);
      }
      item.cross_size = item.cross_limits.clamp(border_height);
      line_cross = max_length(line_cross, item.cross_size + s.cross_start_margin + s.cross_end_margin);
    }
    return line_cross;
  }

  // The container's content height; also decides whether it counts as single-line.
  float row_container_cross_size(float cross_gap) {
    if (height_) {
      single_line_ = lines_.size() == 1;
      return *height_;
    }
    float content = 0.0f;
    for (float line : line_cross_sizes_) content += line;
    if (!lines_.empty()) content += cross_gap * static_cast<float>(lines_.size() - 1);
    const float height = height_from_style(content);
    single_line_ = lines_.size() == 1 && height - content > kSingleLineSlack;
    return height;
  }

  // Items that stretch fill their line's cross size less their margins, within their height limits.
  void stretch_row_items(const std::vector<std::size_t>& line, float line_cross) {
    for (std::size_t index : line) {
      FlexItemState& item = items_[index];
      const FlexItemSizing& s = item.sizing;
      item.stretched = stretches(s);
      if (item.stretched) {
        item.cross_size =
            item.cross_limits.clamp(max_length(line_cross - s.cross_start_margin - s.cross_end_margin, 0.0f));
      }
    }
  }

  // A button centring its content follows its text alignment instead.
  css::JustifyContent row_justify_content() const {
    if (!host_.element_kind(frame_.id).is(TagKind::Button) || style_.justify_content != css::JustifyContent::Center) {
      return style_.justify_content;
    }
    switch (style_.text.align) {
      case css::TextAlign::End:
      case css::TextAlign::Right: return css::JustifyContent::FlexEnd;
      case css::TextAlign::Center: return css::JustifyContent::Center;
      default: return css::JustifyContent::FlexStart;
    }
  }

  // ---- Column containers ----

  float lay_out_column() {
    for (FlexItemState& item : items_) size_column_item(item);
    collect_lines(height_.has_value(), height_.value_or(0.0f), style_.row_gap);
    float main_size = height_.value_or(0.0f);
    std::vector<FlexLine> lines;
    std::vector<float> line_crosses;
    for (const std::vector<std::size_t>& line : lines_) {
      float outer = style_.row_gap * static_cast<float>(line.size() - 1);
      for (std::size_t index : line) outer += items_[index].sizing.outer_hypothetical_main_size();
      const float line_main = height_ ? *height_ : height_from_style(outer);
      resolve_main_sizes(line, line_main, style_.row_gap, line_main > outer);
      share_auto_main_margins(line, line_main, style_.row_gap);
      float line_cross = 0.0f;
      for (std::size_t index : line) {
        FlexItemState& item = items_[index];
        const FlexItemSizing& s = item.sizing;
        item.stretched = !s.cross_definite;
        item.cross_size = s.cross_definite ? s.cross_content_size + s.cross_frame
                                           : max_length(width_ - s.cross_start_margin - s.cross_end_margin, 0.0f);
        line_cross = max_length(line_cross, s.cross_start_margin + item.cross_size + s.cross_end_margin);
      }
      if (style_.flex_wrap == css::FlexWrap::Nowrap) line_cross = width_;
      line_crosses.push_back(line_cross);
      lines.push_back(plan_line(line, line_cross));
      if (!height_) main_size = max_length(main_size, max_length(outer, line_main));
    }
    float cross_size = 0.0f;
    for (float line : line_crosses) cross_size += line;
    if (!lines_.empty()) cross_size += style_.column_gap * static_cast<float>(lines_.size() - 1);
    cross_size = max_length(width_, cross_size);
    store_plan(std::move(lines), style_.row_gap, style_.column_gap, main_size, cross_size, style_.justify_content);
    return main_size;
  }

  void size_column_item(FlexItemState& item) {
    const css::ComputedStyle& style = *item.style;
    FlexItemSizing& s = item.sizing;
    s.metrics = resolve_box_metrics(style, width_);
    const bool replaced = apply_intrinsic_box(host_, s.node, width_, style, s.metrics, &measurer_);
    fill_margins_and_factors(item, true);
    s.main_frame = s.metrics.vertical_frame();
    s.cross_frame = s.metrics.horizontal_frame();

    // The width is known before the height: the item's own, its content's within the room, or the room itself
    // for an item that stretches (which is not definite until it is placed).
    const float room = max_length(width_ - s.cross_start_margin - s.cross_end_margin, 0.0f);
    float cross = 0.0f;
    if (style.width && style.width->kind == Kind::FitContent) {
      cross = flex_item_intrinsic_widths(host_, s.node, width_, measurer_, maps_).max_content;
      s.cross_definite = true;
    } else if (s.metrics.width && !stretches_as_field(item) &&
               (replaced || !is_auto_size(style.width) || has_aspect_ratio(style) || stretches(s))) {
      // The item's own width; a width that only max-width or min-width made definite binds just a stretched
      // item, while any other shrinks to its content within those limits below.
      cross = *s.metrics.width + s.cross_frame;
      s.cross_definite = true;
    } else if (stretches(s)) {
      cross = room;
    } else {
      // Fit content: within the room, but never below the widest piece that cannot be cut.
      const FlexIntrinsicWidths widths = flex_item_intrinsic_widths(host_, s.node, width_, measurer_, maps_);
      cross = min_length(widths.max_content, max_length(room, widths.min_content));
      s.cross_definite = true;
    }
    const float cross_content = max_length(cross - s.cross_frame, 0.0f);
    if (s.cross_definite) s.cross_content_size = cross_content;

    s.flex_base_size = column_flex_base_size(item, replaced, cross_content);
    if (const std::optional<float> max =
            definite_size(style.max_height, height_.value_or(kUnknown), style.font.size)) {
      s.max_main_size = as_border_box(style, *max, s.main_frame);
    }
    const HeightLimits limits = height_limits(style, height_, s.main_frame, s.flex_base_size);
    s.min_main_size = limits.min;

    if (!s.cross_definite && has_aspect_ratio(style)) {
      const float main_content = max_length(s.hypothetical_main_size() - s.main_frame, 0.0f);
      if (main_content > 0.0f) {
        s.cross_definite = true;
        s.cross_content_size = main_content * *style.aspect_ratio;
      }
    }
  }

  float column_flex_base_size(const FlexItemState& item, bool replaced, float cross_content) {
    const css::ComputedStyle& style = *item.style;
    const FlexItemSizing& s = item.sizing;
    const float basis = height_.value_or(kUnknown);
    // A height clamped by the item's own min- and max-height, which percentages join only against a definite
    // container height.
    const auto clamped = [&](float content) { return clamp_height(style, basis, s.main_frame, content) + s.main_frame; };
    if (const std::optional<float> flex_basis = definite_size(style.flex_basis, basis, style.font.size)) {
      return clamped(as_content_size(style, *flex_basis, s.main_frame));
    }
    const bool by_content = style.flex_basis && style.flex_basis->kind == Kind::MaxContent;
    if (is_keyword_or_absent(style.flex_basis) && !by_content) {
      if (const std::optional<float> height = definite_size(style.height, basis, style.font.size)) {
        return clamped(as_content_size(style, *height, s.main_frame));
      }
    }
    if (has_aspect_ratio(style) && s.cross_definite) return s.main_frame + cross_content / *style.aspect_ratio;
    const auto content_limited = [&](float content) {
      return clamp_height(style, kUnknown, s.main_frame, content) + s.main_frame;
    };
    if (replaced) {
      std::optional<float> content;
      if (style.height && (style.height->kind == Kind::Length ||
                           (style.height->kind == Kind::Calc && std::fabs(style.height->percentage) <= kLayoutEpsilon))) {
        content = as_content_size(style, definite_size(style.height, 0.0f, style.font.size).value_or(0.0f), s.main_frame);
      }
      return content_limited(content.value_or(s.metrics.aspect_height.value_or(0.0f)));
    }
    if (item.text) return content_limited(text_height(item, cross_content));
    const float measured = measure_by_display(host_, s.node, 0.0f, 0.0f, cross_content, frame_.viewport_width,
                                              frame_.viewport_height, measurer_, maps_, std::nullopt)
                               .height;
    return content_limited(s.metrics.aspect_height.value_or(measured));
  }

  // ---- Shared steps ----

  void fill_margins_and_factors(FlexItemState& item, bool column) {
    const css::ComputedStyle& style = *item.style;
    FlexItemSizing& s = item.sizing;
    // Percentages on every side against the container's width, as for any box in a horizontal writing mode.
    const ResolvedSides margin = resolved_margin(style);
    const std::array<float, 4> px{margin[0].resolve(width_), margin[1].resolve(width_), margin[2].resolve(width_),
                                  margin[3].resolve(width_)};
    s.metrics.margin = {px[0], px[1], px[2], px[3]};
    // The sides (top 0, right 1, bottom 2, left 3) at the main start, main end, cross start and cross end.
    constexpr std::array<std::size_t, 4> kColumnSides{0, 2, 3, 1};
    constexpr std::array<std::size_t, 4> kRowSides{3, 1, 0, 2};
    const std::array<std::size_t, 4>& side = column ? kColumnSides : kRowSides;
    s.main_start_margin = px[side[0]];
    s.main_end_margin = px[side[1]];
    s.cross_start_margin = px[side[2]];
    s.cross_end_margin = px[side[3]];
    s.main_start_auto = margin[side[0]].is_auto();
    s.main_end_auto = margin[side[1]].is_auto();
    s.cross_start_auto = margin[side[2]].is_auto();
    s.cross_end_auto = margin[side[3]].is_auto();
    // Factors held within the lengths' range, so that their sum and their products with sizes stay finite.
    s.grow = css::saturate_length(max_length(style.flex_grow, 0.0f));
    s.shrink = css::saturate_length(max_length(style.flex_shrink, 0.0f));
    s.align = style.align_self.value_or(style_.align_items);
  }

  static bool has_aspect_ratio(const css::ComputedStyle& style) {
    return style.aspect_ratio && *style.aspect_ratio > 0.0f && std::isfinite(*style.aspect_ratio);
  }

  // An item stretches across its line unless its cross size is its own or an auto margin takes up the room.
  // A text field, text area or select of an automatic width is no replaced element: stretched in a column, it
  // is as wide as the column, not as its built-in width.
  bool stretches_as_field(const FlexItemState& item) const {
    const ElementKind kind = host_.element_kind(item.sizing.node);
    const bool field = kind.is_input(ControlKind::Text) || kind.is(TagKind::Textarea) || kind.is(TagKind::Select);
    return field && is_auto_size(item.style->width) && stretches(item.sizing);
  }

  static bool stretches(const FlexItemSizing& s) {
    return s.align == css::AlignItems::Stretch && !s.cross_definite && !s.cross_start_auto && !s.cross_end_auto;
  }

  void collect_lines(bool main_definite, float available_main, float main_gap) {
    std::vector<FlexItemSizing> sizings;
    sizings.reserve(items_.size());
    for (const FlexItemState& item : items_) sizings.push_back(item.sizing);
    lines_ = collect_flex_lines(main_definite, available_main, sizings, main_gap,
                                style_.flex_wrap != css::FlexWrap::Nowrap);
  }

  void resolve_main_sizes(const std::vector<std::size_t>& line, float available_main, float main_gap, bool may_flex) {
    std::vector<FlexItemSizing> sizings;
    sizings.reserve(line.size());
    for (std::size_t index : line) sizings.push_back(items_[index].sizing);
    const std::vector<float> sizes = resolve_flexible_lengths(sizings, available_main, main_gap, may_flex);
    for (std::size_t i = 0; i < line.size(); ++i) items_[line[i]].main_size = sizes[i];
  }

  // Auto main margins share the line's free space equally.
  void share_auto_main_margins(const std::vector<std::size_t>& line, float available_main, float main_gap) {
    float used = main_gap * static_cast<float>(line.size() - 1);
    std::size_t autos = 0;
    for (std::size_t index : line) {
      const FlexItemSizing& s = items_[index].sizing;
      used += items_[index].main_size + s.main_start_margin + s.main_end_margin;
      autos += static_cast<std::size_t>(s.main_start_auto) + static_cast<std::size_t>(s.main_end_auto);
    }
    const float share = autos > 0 ? max_length(available_main - used, 0.0f) / static_cast<float>(autos) : 0.0f;
    for (std::size_t index : line) {
      FlexItemState& item = items_[index];
      item.main_start_margin = item.sizing.main_start_auto ? share : item.sizing.main_start_margin;
      item.main_end_margin = item.sizing.main_end_auto ? share : item.sizing.main_end_margin;
    }
  }

  // The height of a text item's lines at a width, at least one line's.
  float text_height(const FlexItemState& item, float width) const {
    const float height = text_lines_height(item.sizing.node, *item.text, *item.style, width, measurer_);
    return max_length(height, one_line_height(*item.style, measurer_));
  }

  // A container's content height without a definite height, from what its content needs: its preset height or
  // the content for an auto, percentage or keyword height, a length's or a calc's px otherwise, within its
  // min- and max-height (percentages aside).
  float height_from_style(float content) const {
    const float frame = metrics_.vertical_frame();
    float height = content;
    const std::optional<css::LengthPercentageAuto>& specified = style_.height;
    if (specified && specified->kind == Kind::Length) {
      height = as_content_size(style_, definite_size(specified, 0.0f, style_.font.size).value_or(0.0f), frame);
    } else if (specified && specified->kind == Kind::Calc && std::fabs(specified->percentage) <= kLayoutEpsilon) {
      height = as_content_size(style_, specified->length_px, frame);
    } else if (!specified || specified->kind != Kind::Calc) {
      height = metrics_.aspect_height.value_or(content);
    }
    return max_length(clamp_height(style_, kUnknown, frame, height), 0.0f);
  }

  FlexLine plan_line(const std::vector<std::size_t>& line, float cross_size) const {
    FlexLine plan;
    plan.cross_size = cross_size;
    plan.items.reserve(line.size());
    const bool column = is_column(style_.flex_direction);
    for (std::size_t index : line) {
      const FlexItemState& item = items_[index];
      const FlexItemSizing& s = item.sizing;
      FlexItem planned;
      planned.node_id = s.node;
      planned.main_size = item.main_size;
      planned.cross_size = item.cross_size;
      planned.margin_main_start = item.main_start_margin;
      planned.margin_main_end = item.main_end_margin;
      planned.margin_cross_start = s.cross_start_margin;
      planned.margin_cross_end = s.cross_end_margin;
      planned.align = s.align;
      planned.auto_main_start = s.main_start_auto;
      planned.auto_main_end = s.main_end_auto;
      planned.auto_cross_start = s.cross_start_auto;
      planned.auto_cross_end = s.cross_end_auto;
      planned.stretch = item.stretched;
      if (!column) {
        planned.min_cross_size = item.cross_limits.min;
        planned.max_cross_size = item.cross_limits.max;
      }
      plan.items.push_back(std::move(planned));
    }
    return plan;
  }

  // Stores the plan, then lays every item out where the position pass will first place it.
  void store_plan(std::vector<FlexLine> lines, float main_gap, float cross_gap, float main_size, float cross_size,
                  css::JustifyContent justify) {
    FlexLayout plan;
    plan.lines = std::move(lines);
    plan.percent_height_definite = height_.has_value();
    plan.percent_height = height_.value_or(0.0f);
    plan.main_gap = main_gap;
    plan.cross_gap = cross_gap;
    plan.main_size = main_size;
    plan.cross_size = cross_size;
    plan.wrap = style_.flex_wrap;
    plan.direction = style_.flex_direction;
    plan.justify_content = justify;
    plan.align_content = style_.align_content;
    const std::vector<ItemPlacement> placements = place_flex_lines(plan);
    maps_.boxes.flex.insert_or_assign(frame_.id, std::move(plan));

    std::unordered_map<NodeId, std::size_t> index_of;
    index_of.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) index_of.emplace(items_[i].sizing.node, i);
    for (const ItemPlacement& placement : placements) {
      const auto found = index_of.find(placement.node_id);
      if (found != index_of.end()) lay_out_item(items_[found->second], placement);
    }
  }

  void lay_out_item(const FlexItemState& item, const ItemPlacement& placement) {
    const css::ComputedStyle& style = *item.style;
    const FlexItemSizing& s = item.sizing;
    const NodeId id = s.node;
    BoxMetrics metrics = s.metrics;
    const bool column = is_column(style_.flex_direction);
    const Rect border_box{frame_.x + placement.x, frame_.y + placement.y, placement.width, placement.height};
    const float content_width = max_length(border_box.width - metrics.horizontal_frame(), 0.0f);
    const float content_height = max_length(border_box.height - metrics.vertical_frame(), 0.0f);
    if (item.text) {
      maps_.text_fragments.insert_or_assign(
          id, position_text_lines(id, *item.text, style, content_width, measurer_));
    } else if (!apply_intrinsic_box(host_, id, content_width, style, metrics, &measurer_)) {
      static_cast<void>(layout_by_display(host_, id, border_box.x + metrics.border.left + metrics.padding.left,
                                          border_box.y + metrics.border.top + metrics.padding.top, content_width,
                                          frame_.viewport_width, frame_.viewport_height, measurer_, maps_,
                                          content_height));
    }
    // The box keeps the margins it was placed with, auto ones holding their shares of the free space.
    metrics.margin = s.metrics.margin;
    (column ? metrics.margin.top : metrics.margin.left) = item.main_start_margin;
    (column ? metrics.margin.bottom : metrics.margin.right) = item.main_end_margin;
    metrics.width = content_width;
    record_box(maps_, id, frame_.x, frame_.y, border_box, metrics, style);
    // The position pass moves a relatively positioned item by its insets; its offsets are kept for painting.
    if (style.position == css::PositionKind::Relative) {
      if (auto offsets = resolve_relative_insets(style, width_, height_.has_value(), height_.value_or(0.0f))) {
        maps_.relative_offsets.insert_or_assign(id, *offsets);
      }
    }
  }

  const LayoutHost& host_;
  const ContainerFrame& frame_;
  const TextMeasurer& measurer_;
  LayoutMaps& maps_;
  std::optional<css::ComputedStyle> resolved_gaps_;  // the container's style when a gap is a percentage
  const css::ComputedStyle& style_;
  const BoxMetrics metrics_;
  const float width_;  // the available main size of a row, the cross size of a column
  const std::optional<float> height_;
  std::vector<FlexItemState> items_;
  std::vector<std::vector<std::size_t>> lines_;
  std::vector<float> line_cross_sizes_;
  bool single_line_ = false;
};

}  // namespace

float layout_flex_container(const LayoutHost& host, const ContainerFrame& frame, const TextMeasurer& measurer,
                            LayoutMaps& maps, const std::vector<NodeId>& items, std::optional<float> definite_height) {
  return FlexLayoutPass(host, frame, measurer, maps, items, definite_height).run();
}

float flex_content_height(const LayoutHost& host, const ContainerFrame& frame, const TextMeasurer& measurer,
                          LayoutMaps& maps, std::optional<float> definite_height) {
  const css::ComputedStyle& style = host.computed_style(frame.id);
  const BoxMetrics metrics = resolve_box_metrics(style, frame.available_width);
  std::optional<float> height = definite_height;
  if (!height) height = specified_content_height(style, metrics, std::nullopt);
  if (!height && metrics.aspect_height) {
    height = max_length(resolve_used_height(style, metrics, *metrics.aspect_height, std::nullopt) -
                            metrics.vertical_frame(),
                        0.0f);
  }
  // The items in order-modified document order (CSS Flexbox, "order"): by `order`, document order among equals.
  std::vector<NodeId> items = collect_grid_items(host, frame.id);
  std::ranges::stable_sort(items, {}, [&](NodeId item) { return host.computed_style(item).order; });
  if (items.empty()) return height.value_or(0.0f);
  const float content = layout_flex_container(host, frame, measurer, maps, items, height);
  if (height) return content;
  // Once the container's own height is known it is definite for its items.
  const float used =
      max_length(resolve_used_height(style, metrics, content, std::nullopt) - metrics.vertical_frame(), 0.0f);
  if (std::fabs(used - content) <= kSingleLineSlack) return content;
  return layout_flex_container(host, frame, measurer, maps, items, used);
}

}  // namespace morva::web
