// Script writes to an element's inline style (`style.x = ...`, `removeProperty`, `cssText`): the `style`
// attribute read and written as an ordered declaration list, and small number readers. What a property is
// (whether it inherits, what applies it) is the property registry's to say (registry.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::web {

using NodeId = std::uint32_t;
class ViewDocument;

// A copy of the node's "style" attribute (live node first, then detached).
[[nodiscard]] std::optional<std::string> style_attribute(const ViewDocument& document, NodeId id);
// removeProperty: drops every declaration named `name` (trimmed) from the style attribute, removing the
// attribute when none is left, and on a live node resets the computed value of that property at once. True when
// `name` is a property whose value is reset, else whether the attribute changed; false for unknown ids.
bool write_style_property(ViewDocument& document, NodeId id, std::string_view name);

// One declaration of an inline style: the name as written and the value (possibly empty, "!important"
// included).
struct InlineDeclaration {
  std::string name;
  std::string value;

  friend bool operator==(const InlineDeclaration&, const InlineDeclaration&) = default;
};

// The declarations of a style attribute in order: pieces split at top-level semicolons, each split at its first
// colon, name and value trimmed; pieces without a colon or with an empty name are skipped.
[[nodiscard]] std::vector<InlineDeclaration> parse_inline_style(std::string_view text);
// "name: value;" for each declaration, joined by single spaces; the empty text for none.
[[nodiscard]] std::string serialize_inline_style(const std::vector<InlineDeclaration>& declarations);

// The number an inline-style write of a property carries in its mutation record (`StyleProperty`): one class
// per property, or per family of properties that invalidate alike (the insets, the four sides of margin, padding
// and border width, outline and text decoration with their longhands).
enum class InlineStyleProperty : std::uint32_t {
  Display, Position, Inset, Float, Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, Margin, Padding,
  BorderWidth, Color, BackgroundColor, Opacity, Visibility, PointerEvents, ZIndex, Transform, BoxShadow, Outline,
  FontSize, FontFamily, FontWeight, LineHeight, TextAlign, TextDecoration, WhiteSpace, Overflow, FlexDirection,
  FlexGrow, FlexShrink, FlexBasis, AlignItems, AlignSelf, JustifyContent, GridTemplateColumns, GridTemplateRows,
  Gap, Order, FlexWrap, Other,
};
// The class of a property name, compared exactly; `Other` for every name not listed ("flex" is `FlexBasis`).
[[nodiscard]] InlineStyleProperty property_id_from_name(std::string_view name);

// A pixel number: trimmed, every trailing "px" removed, read as a finite 32-bit float.
[[nodiscard]] std::optional<float> parse_px_number(std::string_view text);
// The same as a success flag and the value (0 on failure).
[[nodiscard]] std::pair<bool, float> parse_px_number_or_fail(std::string_view text);
// Advances `tokens` past white-space-separated tokens to the first that reads as a finite number (no unit
// removed) and returns it; nothing, with `tokens` used up, when none does.
[[nodiscard]] std::optional<float> next_finite_number(std::string_view& tokens);

}  // namespace morva::web
