// The size form controls and replaced elements have of their own when the page gives none. Block layout, floats
// and preferred widths all ask here, so an element gets the same answer wherever it is measured.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// An input of any kind, or a meter, select, textarea or progress element.
[[nodiscard]] bool is_form_control(ElementKind kind);

// The used line height: normal is 1.2 times the font size.
[[nodiscard]] float intrinsic_line_height(const css::ComputedStyle& style);

struct ControlWidthInputs {
  ElementKind kind;
  std::optional<std::string_view> label;
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> cols;
  std::span<const std::string> option_labels;
  std::optional<float> host_width;
};
[[nodiscard]] std::optional<float> intrinsic_control_width(const ControlWidthInputs& inputs,
                                                           const TextMeasurer& measurer);

// The height of a textarea: the line height times its wrapped line count, at least its minimum rows.
[[nodiscard]] float textarea_content_height(std::optional<std::uint32_t> rows, const css::ComputedStyle& style,
                                            const TextMeasurer& measurer, std::string_view value,
                                            float content_width);

struct ContentSize {
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const ContentSize&, const ContentSize&) = default;
};

// Whether `id` can have a content-box size of its own: false where `intrinsic_box_size` gives none whatever the
// box's metrics (an element with children other than a select or textarea; a node neither replaced nor a
// control without an intrinsic size). Lets a caller skip resolving the metrics.
[[nodiscard]] bool may_have_intrinsic_box(const LayoutHost& host, NodeId id);

// The content-box size of an element that has one of its own; `measurer` may be null.
[[nodiscard]] std::optional<ContentSize> intrinsic_box_size(const LayoutHost& host, NodeId id, float cb_width,
                                                            const css::ComputedStyle& style,
                                                            const BoxMetrics& metrics, const TextMeasurer* measurer);

// Writes the intrinsic size into `metrics` (width and aspect height) and spreads the horizontal free space
// over auto margins again; false, with nothing changed, for an element without one.
bool apply_intrinsic_box(const LayoutHost& host, NodeId id, float cb_width, const css::ComputedStyle& style,
                         BoxMetrics& metrics, const TextMeasurer* measurer);

}  // namespace morva::web
