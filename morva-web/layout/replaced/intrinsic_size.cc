/*
 * Works out the content size of form controls, replaced elements and nodes for which the host
 * reports an intrinsic size. `intrinsic_box_size` does the main work: it settles a width from the
 * style, the control's built-in size or the host, then a height, and a ratio may derive one from
 * the other. `apply_intrinsic_box` writes that result into the caller's metrics, while
 * `may_have_intrinsic_box` answers a rougher question without a style. The measurer may be null
 * where it is a pointer; sizes that depend on text then use simpler fallbacks.
 */
#include "morva-web/layout/replaced/intrinsic_size.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {

// These tags get a box from `intrinsic_box_size` even when the host reports no intrinsic size for
// them.
bool is_form_control(ElementKind kind) {
  return kind.is(TagKind::Input) || kind.is(TagKind::Meter) || kind.is(TagKind::Select) ||
         kind.is(TagKind::Textarea) || kind.is(TagKind::Progress);
}

// With a 16px font, a line height of the number 1.5 gives 24 and a normal one 19.2; a length is
// taken as it stands.
float intrinsic_line_height(const css::ComputedStyle& style) {
  switch (style.line_height.kind) {
    case css::LineHeight::Kind::Number: return style.font.size * style.line_height.value;
    case css::LineHeight::Kind::Length: return style.line_height.value;
    case css::LineHeight::Kind::Normal: break;
  }
  return style.font.size * 1.2f;
}

namespace {

// Counts decoded characters, not bytes, so a two-byte letter adds one to a label's width.
float character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += base::decode_utf8_at(text, at).length) ++count;
  return static_cast<float>(count);
}

// A host width of 0 is still a given width and wins.
float host_or(std::optional<float> host_width, float otherwise) { return host_width ? *host_width : otherwise; }

}  // namespace

// A host width beats every built-in size here. None means this function has no opinion, and the
// caller goes on to the host's width, then to 0.
std::optional<float> intrinsic_control_width(const ControlWidthInputs& in, const TextMeasurer& measurer) {
  if (const std::optional<ControlKind> kind = in.kind.input_kind()) {
    switch (*kind) {
      case ControlKind::Button: {
        // A label of 5 characters gives 8 * 5 + 24 = 64; one of 3 gives 48, raised to 54.
        const float from_label = in.label ? std::fmax(8.0f * character_count(*in.label) + 24.0f, 54.0f) : 54.0f;
        return host_or(in.host_width, from_label);
      }
      case ControlKind::File: return host_or(in.host_width, 253.0f);
      case ControlKind::Text:
        // A size of 30 gives 240, while a size of 10 gives 80 and is raised to 160.
        return host_or(in.host_width, in.size ? std::fmax(8.0f * static_cast<float>(*in.size), 160.0f) : 160.0f);
      case ControlKind::Checkbox:
      case ControlKind::Radio: return host_or(in.host_width, 16.0f);
      case ControlKind::Color: return host_or(in.host_width, 44.0f);
      case ControlKind::Range: return host_or(in.host_width, 129.0f);
      case ControlKind::DateTime: return host_or(in.host_width, 160.0f);
      case ControlKind::Hidden: return std::nullopt;
    }
  }
  if (in.kind.is(TagKind::Textarea)) {
    return host_or(in.host_width, in.cols ? std::fmax(8.0f * static_cast<float>(*in.cols), 160.0f) : 160.0f);
  }
  if (in.kind.is(TagKind::Select)) {
    if (in.host_width) return in.host_width;
    if (in.option_labels.empty()) return 120.0f;
    // Labels are measured in the default style: the list's own font does not size the closed control.
    float widest = 0.0f;
    for (const std::string& label : in.option_labels) {
      widest = std::fmax(widest, measurer.measure_text_for_layout(label, default_computed_style()));
    }
    // A widest label of 100 gives 140; one of 60 gives 100, raised to 120.
    return std::fmax(24.0f + widest + 16.0f, 120.0f);
  }
  if (in.kind.is(TagKind::Meter) || in.kind.is(TagKind::Progress)) return host_or(in.host_width, 160.0f);
  if (in.kind.replaced()) return host_or(in.host_width, 300.0f);
  return std::nullopt;
}

// Counts the rows the value fills, by its line breaks and by wrapping at `content_width`, and
// multiplies the larger of that and the minimum rows by the line height.
float textarea_content_height(std::optional<std::uint32_t> rows, const css::ComputedStyle& style,
                              const TextMeasurer& measurer, std::string_view value, float content_width) {
  std::size_t lines = 0;
  if (value.empty()) {
    lines = 1;
  } else {
    // Without a finite, positive width nothing wraps: each line between breaks is one row.
    const bool measurable = std::isfinite(content_width) && content_width > 0.0f;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = value.find('\n', start);
      std::string_view line = value.substr(start, end == std::string_view::npos ? value.npos : end - start);
      if (!measurable || measurer.measure_text_for_layout(line, style) <= content_width) {
        ++lines;
      } else {
        // Greedy rows of the longest prefix that fits, each at least one character.
        while (!line.empty()) {
          std::size_t taken = measurer.fit_text_prefix(line, style, content_width).bytes;
          // When not even one character fits, one is taken all the same; otherwise the line would
          // never shrink and the loop would not end.
          if (taken == 0) taken = base::decode_utf8_at(line, 0).length;
          line.remove_prefix(std::min(taken, line.size()));
          ++lines;
        }
      }
      if (end == std::string_view::npos) break;
      // A value ending in a line break goes round once more with an empty line: `start` then
      // equals the size, which `substr` accepts.
      start = end + 1;
    }
  }
  std::size_t minimum_rows = style.field_sizing == css::FieldSizing::Content ? 1 : 2;
  // `rows` replaces either default, and 0 rows count as 1.
  if (rows) minimum_rows = std::max<std::size_t>(*rows, 1);
  // Rows are a minimum, not a limit: 5 lines with `rows` 3 and a normal 16px font give 5 * 19.2 =
  // 96.
  return intrinsic_line_height(style) * static_cast<float>(std::max(std::max<std::size_t>(lines, 1), minimum_rows));
}

namespace {

// The height a control or replaced element has of its own, before the host's intrinsic height.
float intrinsic_control_height(ElementKind kind, const css::ComputedStyle& style, const BoxMetrics& metrics,
                               const TextMeasurer* measurer) {
  const float frame = metrics.vertical_frame();
  // One line of the font itself, which a control's own line follows whatever its line-height.
  const auto font_height = [&] {
    if (measurer == nullptr) return intrinsic_line_height(style);
    const LineMetrics m = font_line_metrics(style, *measurer);
    return m.ascent + m.descent + m.line_gap;
  };
  if (const std::optional<ControlKind> control = kind.input_kind()) {
    switch (*control) {
      case ControlKind::Text:
        // Up to a frame of 8 the height comes from the font: 18.4 is floored to 18, less 1 is 17.
        // A larger frame switches to the style's line height.
        return frame > 8.0f ? intrinsic_line_height(style) : std::fmax(std::floor(font_height()) - 1.0f, 1.0f);
      case ControlKind::Button: return frame > 8.0f ? font_height() : 32.0f;
      case ControlKind::File:
      case ControlKind::DateTime: return 32.0f;
      case ControlKind::Color: return 23.0f;
      case ControlKind::Checkbox:
      case ControlKind::Radio:
      case ControlKind::Range: return 16.0f;
      case ControlKind::Hidden: return 0.0f;
    }
  }
  if (kind.is(TagKind::Select)) return frame > 8.0f ? font_height() : 32.0f;
  if (kind.is(TagKind::Meter) || kind.is(TagKind::Progress)) return 16.0f;
  if (kind.is(TagKind::Audio)) return 36.0f;
  if (kind.replaced()) return 150.0f;
  // Textareas also end here, but `intrinsic_box_size` computes their height separately.
  return 0.0f;
}

}  // namespace

namespace {

// Whether what the element holds decides its size instead: children count, but a select's options, a textarea's
// text and the content an image-like element never shows do not.
bool sized_by_its_children(const LayoutHost& host, NodeId id, ElementKind kind) {
  return !kind.is(TagKind::Textarea) && !kind.is(TagKind::Select) && !kind.hides_its_content() &&
         !host.layout_children(id).empty();
}

}  // namespace

// False means `intrinsic_box_size` would give none. True is no promise: a plain node whose host
// size has a width but no height or ratio can still end up without a box.
bool may_have_intrinsic_box(const LayoutHost& host, NodeId id) {
  const ElementKind kind = host.element_kind(id);
  if (sized_by_its_children(host, id, kind)) return false;
  return kind.replaced().has_value() || is_form_control(kind) || host.intrinsic_size(id).has_value();
}

// None when the children decide the size, or when a plain node has too little to go on. Replaced
// elements and controls without such children always get a size.
std::optional<ContentSize> intrinsic_box_size(const LayoutHost& host, NodeId id, float cb_width,
                                              const css::ComputedStyle& style, const BoxMetrics& metrics,
                                              const TextMeasurer* measurer) {
  const ElementKind kind = host.element_kind(id);
  if (sized_by_its_children(host, id, kind)) return std::nullopt;
  const bool replaced = kind.replaced().has_value();
  const bool control = is_form_control(kind);
  const std::optional<IntrinsicSize> intrinsic = host.intrinsic_size(id);
  const float font_size = style.font.size;
  const bool border_box = style.box_sizing == css::BoxSizing::BorderBox;
  const float h_frame = metrics.horizontal_frame();
  const float v_frame = metrics.vertical_frame();

  std::optional<float> specified_width;
  if (auto w = definite_size(style.width, cb_width, font_size)) {
    // Under border-box sizing a width of 200 with a frame of 20 leaves 180 of content.
    specified_width = border_box ? std::fmax(*w - h_frame, 0.0f) : *w;
  }
  std::optional<float> specified_height;
  if (style.height) {
    using Kind = css::LengthPercentageAuto::Kind;
    // A percentage height, or a calc with a real percentage, leaves `specified_height` unset, so
    // the box is sized as if no height were given.
    if (style.height->kind == Kind::Length) specified_height = css::resolve_px(style.height->length, font_size);
    if (style.height->kind == Kind::Calc && std::fabs(style.height->percentage) <= kLayoutEpsilon) {
      specified_height = style.height->length_px;
    }
    if (specified_height && border_box) specified_height = std::fmax(*specified_height - v_frame, 0.0f);
  }

  // The ratio counts only when positive; 0 stands for none (a plain float keeps GCC's optional analysis quiet).
  float ratio = 0.0f;
  // A ratio in the style hides the host's, even when it is 0 and so counts as none.
  if (style.aspect_ratio) {
    ratio = *style.aspect_ratio;
  } else if (intrinsic) {
    if (intrinsic->aspect_ratio) {
      ratio = *intrinsic->aspect_ratio;
    } else if (intrinsic->width && intrinsic->height && *intrinsic->height > 0.0f) {
      // A host size of 300 by 150 gives 2; the check on the height keeps the division from meeting
      // 0.
      ratio = *intrinsic->width / *intrinsic->height;
    }
  }
  const bool has_ratio = ratio > 0.0f;

  if (!replaced && !control) {
    if (!intrinsic) return std::nullopt;
    const bool has_width = specified_width || intrinsic->width;
    const bool has_height = specified_height || (intrinsic->height && *intrinsic->height > 0.0f);
    // A plain node needs both dimensions, or one of them and a ratio to derive the other. A host
    // height of 0 counts as missing, a host width of 0 does not.
    if (!(has_width && has_height) && !((has_width || has_height) && has_ratio)) return std::nullopt;
  }

  const std::optional<float> host_width = intrinsic ? intrinsic->width : std::nullopt;
  float width = 0.0f;
  if (specified_width) {
    // Without a measurer this step is skipped even for controls whose width needs no text, leaving
    // the host's width or 0.
    width = *specified_width;
  } else if (auto control_width = measurer != nullptr
                                      ? intrinsic_control_width(
                                            {kind, host.displayed_text(id), host.size(id), host.cols(id),
                                             host.option_labels(id), host_width},
                                            *measurer)
                                      : std::nullopt) {
    width = *control_width;
  } else if (host_width) {
    width = *host_width;
  }
  // A specified height with a ratio overrides the control's or host's width: ratio 2 and height 50
  // give 100, even if the host says 300.
  if (!specified_width && has_ratio && specified_height) width = ratio * *specified_height;
  // A plain node whose width came out as 0 takes the width already in the metrics, or else fills
  // the containing block. Min- and max-widths are applied only in the other branch.
  if (!replaced && !control && !specified_height && std::fabs(width) <= kLayoutEpsilon) {
    width = metrics.width ? *metrics.width
                          : std::fmax(cb_width - metrics.margin.horizontal() - h_frame, 0.0f);
  } else {
    width = clamp_width(style, cb_width, h_frame, width);
  }

  float height = 0.0f;
  if (kind.is(TagKind::Textarea)) {
    const std::optional<std::uint32_t> rows = host.rows(id);
    if (measurer != nullptr) {
      // Wraps at the clamped width, so the width has to be settled before this point.
      height = textarea_content_height(rows, style, *measurer, host.displayed_text(id).value_or(""), width);
    } else {
      height = intrinsic_line_height(style) * (rows ? static_cast<float>(std::max<std::uint32_t>(*rows, 1)) : 2.0f);
    }
  } else {
    height = intrinsic_control_height(kind, style, metrics, measurer);
  }
  // The host's height replaces the built-in one, except for text inputs and audio, which keep
  // their own.
  if (intrinsic && intrinsic->height && !kind.is_input(ControlKind::Text) && !kind.is(TagKind::Audio)) {
    height = *intrinsic->height;
  }

  const float unknown = std::numeric_limits<float>::quiet_NaN();  // percentage heights are not used here
  if (specified_height) {
    height = clamp_height(style, unknown, v_frame, *specified_height);
    // Derived again from the clamped height: with ratio 2, a height of 200 held to 100 gives a
    // width of 200, not the 400 found earlier.
    if (has_ratio && !specified_width) width = clamp_width(style, cb_width, h_frame, ratio * height);
  } else if (has_ratio) {
    // The ratio outranks the control's and the host's height: a width of 100 with ratio 2 gives
    // 50.
    height = clamp_height(style, unknown, v_frame, width / ratio);
  } else {
    height = clamp_height(style, unknown, v_frame, height);
  }
  return ContentSize{width, height};
}

// Leaves the metrics untouched and returns false when there is no intrinsic size. Otherwise the
// height goes into `aspect_height`, and auto margins are spread last because they depend on the
// final width.
bool apply_intrinsic_box(const LayoutHost& host, NodeId id, float cb_width, const css::ComputedStyle& style,
                         BoxMetrics& metrics, const TextMeasurer* measurer) {
  const std::optional<ContentSize> size = intrinsic_box_size(host, id, cb_width, style, metrics, measurer);
  if (!size) return false;
  metrics.width = size->width;
  metrics.aspect_height = size->height;
  spread_auto_margins(style, cb_width, size->width, metrics);
  return true;
}

}  // namespace morva::web
