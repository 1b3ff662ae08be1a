// The records that the cascade stores on a live node: the rules kept apart per interaction state, and the
// node's computed style under each media condition. The cascade fills them; the live document only keeps them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/model/view_document/boxed.h"
#include "morva-web/pipeline/support/named_enum.h"

namespace morva::web {

// What an interaction state changes on a node: each field is present only when the state's style differs
// from the base style, holding the value of the computed-style property of the same name in that state. The
// doubly optional fields are themselves optional in the computed style.
struct StyleDiff {
  std::optional<css::Color> background_color;
  std::optional<css::Color> color;
  std::optional<float> opacity;
  std::optional<css::Corners<css::LengthPercentage>> border_radius;
  std::optional<css::TextDecorationLine> text_decoration;
  std::optional<css::FontWeight> font_weight;
  std::optional<css::Color> outline_color;
  std::optional<float> outline_width;
  std::optional<css::BorderStyle> outline_style;
  std::optional<bool> outline_style_specified;
  std::optional<float> outline_offset;
  std::optional<std::vector<css::BoxShadow>> box_shadow;
  std::optional<css::Color> border_top_color;
  std::optional<css::Color> border_right_color;
  std::optional<css::Color> border_bottom_color;
  std::optional<css::Color> border_left_color;
  std::optional<std::vector<css::TransformFunction>> transform;
  std::optional<std::optional<css::TwoLengthPercentages>> translate;
  std::optional<std::optional<css::AngleUnit>> rotate;
  std::optional<std::optional<css::TwoFloats>> scale;
  std::optional<std::optional<css::LengthPercentageAuto>> width;
  std::optional<std::optional<css::LengthPercentageAuto>> height;

  friend bool operator==(const StyleDiff&, const StyleDiff&) = default;
};

struct InteractionRules {
  std::optional<StyleDiff> hover;
  std::optional<StyleDiff> focus;
  std::optional<StyleDiff> focus_within;
  std::optional<StyleDiff> focus_visible;
  std::optional<StyleDiff> active;
  std::vector<std::pair<std::uint16_t, StyleDiff>> ancestor_hover;

  friend bool operator==(const InteractionRules&, const InteractionRules&) = default;
};

// The media type of a query; `Unsupported` is any other type, and what an unparsable query gives.
#define MORVA_WEB_MEDIA_TYPE(X) X(All) X(Screen) X(Unsupported)
MORVA_WEB_NAMED_ENUM(MediaType, MORVA_WEB_MEDIA_TYPE)
#define MORVA_WEB_MEDIA_COLOR_SCHEME(X) X(Light) X(Dark)
MORVA_WEB_NAMED_ENUM(MediaColorScheme, MORVA_WEB_MEDIA_COLOR_SCHEME)
#define MORVA_WEB_REDUCED_MOTION(X) X(NoPreference) X(Reduce)
MORVA_WEB_NAMED_ENUM(ReducedMotion, MORVA_WEB_REDUCED_MOTION)
#define MORVA_WEB_HOVER_CAPABILITY(X) X(None) X(Hover)
MORVA_WEB_NAMED_ENUM(HoverCapability, MORVA_WEB_HOVER_CAPABILITY)
#define MORVA_WEB_POINTER_ACCURACY(X) X(None) X(Coarse) X(Fine)
MORVA_WEB_NAMED_ENUM(PointerAccuracy, MORVA_WEB_POINTER_ACCURACY)

struct MediaExpression;

// A parsed media query. When `expression` is present it alone decides; the other fields are then unused.
struct MediaCondition {
  MediaType media_type = MediaType::All;
  std::optional<float> min_width;
  std::optional<float> max_width;
  std::optional<float> min_height;
  std::optional<float> max_height;
  std::optional<bool> orientation;  // true for landscape
  std::optional<MediaColorScheme> color_scheme;
  std::optional<ReducedMotion> reduced_motion;
  std::optional<HoverCapability> hover;
  std::optional<PointerAccuracy> pointer;
  std::optional<HoverCapability> any_hover;
  std::optional<PointerAccuracy> any_pointer;
  Boxed<MediaExpression> expression;

  friend bool operator==(const MediaCondition&, const MediaCondition&) = default;
};

// A boolean tree of media conditions.
struct MediaExpression {
  struct And {
    Boxed<MediaExpression> left;
    Boxed<MediaExpression> right;
    friend bool operator==(const And&, const And&) = default;
  };
  struct Or {
    Boxed<MediaExpression> left;
    Boxed<MediaExpression> right;
    friend bool operator==(const Or&, const Or&) = default;
  };
  struct Not {
    Boxed<MediaExpression> inner;
    friend bool operator==(const Not&, const Not&) = default;
  };
  std::variant<MediaCondition, And, Or, Not> value;

  friend bool operator==(const MediaExpression&, const MediaExpression&) = default;
};

}  // namespace morva::web
