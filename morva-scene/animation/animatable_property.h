// The properties the animation engine animates, described once: the identifier of each, the CSS name its
// transition events report, the name a `transition` list times it by, the name property lists sort by, whether
// layout reads it (such values are committed through the style stage; the others only change what paint draws)
// and whether children inherit it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::scene {

// X(member, CSS name, name in a `transition` list ("" when a list cannot name it), layout, inherited). The row's
// position is the identifier. Rows 24 to 28 and 30 to 33 come only from keyframes; the insets come last.
#define MORVA_ANIMATABLE_PROPERTIES(X)                                      \
  X(Width, "width", "width", true, false)                                   \
  X(Height, "height", "height", true, false)                                \
  X(MinWidth, "min-width", "min-width", true, false)                        \
  X(MinHeight, "min-height", "min-height", true, false)                     \
  X(MaxWidth, "max-width", "max-width", true, false)                        \
  X(MaxHeight, "max-height", "max-height", true, false)                     \
  X(PaddingTop, "padding-top", "padding-top", true, false)                  \
  X(PaddingRight, "padding-right", "padding-right", true, false)            \
  X(PaddingBottom, "padding-bottom", "padding-bottom", true, false)         \
  X(PaddingLeft, "padding-left", "padding-left", true, false)               \
  X(MarginTop, "margin-top", "margin-top", true, false)                     \
  X(MarginRight, "margin-right", "margin-right", true, false)               \
  X(MarginBottom, "margin-bottom", "margin-bottom", true, false)            \
  X(MarginLeft, "margin-left", "margin-left", true, false)                  \
  X(Padding, "padding", "padding", true, false)                             \
  X(Margin, "margin", "margin", true, false)                                \
  X(Opacity, "opacity", "opacity", false, false)                            \
  X(Visibility, "visibility", "visibility", false, true)                    \
  X(CornerRadius, "border-radius", "border-radius", false, false)           \
  X(BorderWidth, "border-width", "border-width", true, false)               \
  X(BorderColor, "border-color", "border-color", false, false)              \
  X(BackgroundColor, "background-color", "background-color", false, false)  \
  X(FontSize, "font-size", "font-size", true, true)                         \
  X(TextColor, "color", "color", false, true)                               \
  X(TranslateX, "transform", "", false, false)                              \
  X(TranslateY, "transform", "", false, false)                              \
  X(ScaleX, "transform", "", false, false)                                  \
  X(ScaleY, "transform", "", false, false)                                  \
  X(Rotate, "transform", "", false, false)                                  \
  X(Transform, "transform", "transform", false, false)                      \
  X(BoxShadowOffsetX, "box-shadow", "", false, false)                       \
  X(BoxShadowOffsetY, "box-shadow", "", false, false)                       \
  X(BoxShadowBlur, "box-shadow", "", false, false)                          \
  X(BoxShadowColor, "box-shadow", "", false, false)                         \
  X(BoxShadow, "box-shadow", "box-shadow", false, false)                    \
  X(Left, "left", "left", true, false)                                      \
  X(Top, "top", "top", true, false)                                         \
  X(Right, "right", "right", true, false)                                   \
  X(Bottom, "bottom", "bottom", true, false)

enum class AnimatableProperty : std::uint8_t {
#define MORVA_ANIMATABLE_MEMBER(member, css, listed, layout, inherited) member,
  MORVA_ANIMATABLE_PROPERTIES(MORVA_ANIMATABLE_MEMBER)
#undef MORVA_ANIMATABLE_MEMBER
};

inline constexpr std::size_t kAnimatablePropertyCount = 39;

// Every property, in identifier order.
inline constexpr std::array<AnimatableProperty, kAnimatablePropertyCount> kAnimatableProperties = [] {
  std::array<AnimatableProperty, kAnimatablePropertyCount> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<AnimatableProperty>(i);
  return all;
}();

// The name transition events report: several identifiers share one ("transform", "box-shadow").
[[nodiscard]] std::string_view css_property_name(AnimatableProperty property);
// The member name ("BackgroundColor"), by which lists of properties are sorted.
[[nodiscard]] std::string_view display_name(AnimatableProperty property);
// The identifier a `transition` list names, matched exactly; none for a name it cannot time.
[[nodiscard]] std::optional<AnimatableProperty> transition_property_named(std::string_view name);
// Whether a `transition` list can name it (the keyframe-only parts of transforms and shadows cannot).
[[nodiscard]] bool can_be_listed(AnimatableProperty property);
// Whether layout reads the value (sizes, insets, margins, padding, border width, font size).
[[nodiscard]] bool is_layout_property(AnimatableProperty property);
// Whether children inherit the value (visibility, font size, colour).
[[nodiscard]] bool is_inherited_property(AnimatableProperty property);
// Whether `a` sorts before `b` by display name, byte by byte (a proper prefix first).
[[nodiscard]] bool compare_by_display(AnimatableProperty a, AnimatableProperty b);

}  // namespace morva::scene
