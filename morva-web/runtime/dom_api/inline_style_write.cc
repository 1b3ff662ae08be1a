/*
 * Carries out script changes to one element's inline style and reports what each change affects. A
 * property write normalises name and value, checks them against the shared registry, rewrites the
 * declaration list in the style attribute and then updates the live node's computed style. Removal
 * and whole-text writes change the attribute alone. The attribute comes first, so a write that is
 * refused or changes nothing leaves the computed style untouched and returns no record.
 * changes_layout and reaches_descendants classify the property for the record.
 */
#include "morva-web/runtime/dom_api/inline_style_write.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/dom_api/write_style.h"
#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/sheet/value_case.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {
namespace {

using P = InlineStyleProperty;

bool is_custom_property(std::string_view name) { return base::trim_white_space(name).starts_with("--"); }

// Property classes whose change reaches descendants (inherited text and visibility properties).
bool reaches_descendants(P property) {
  // Independent of changes_layout: Color reaches descendants without affecting layout, Width
  // affects layout without reaching descendants, and FontSize does both.
  switch (property) {
    case P::Color:
    case P::Visibility:
    case P::PointerEvents:
    case P::FontSize:
    case P::FontFamily:
    case P::FontWeight:
    case P::LineHeight:
    case P::TextAlign:
    case P::TextDecoration:
    case P::WhiteSpace:
      return true;
    default:
      return false;
  }
}

MutationFlags style_flags(bool inherited) {
  return inherited ? mutation_flags::kInheritedStyle : mutation_flags::kStyle;
}

MutationRecord property_record(NodeId id, P property, bool custom) {
  // The record carries two separate answers: the layout byte says whether boxes may move, the
  // flags whether descendants are affected. Custom properties inherit, so they take the inherited
  // flag whatever their class.
  return MutationRecord{.kind = {MutationKind::StyleProperty{.property = static_cast<std::uint32_t>(property),
                                                             .layout = static_cast<std::uint8_t>(
                                                                 changes_layout(property) ? 1 : 0)}},
                        .target = id,
                        .flags = style_flags(custom || reaches_descendants(property))};
}

// The drag overlay's properties and the computed-style field each drives, with the record class it carries.
struct DragProperty {
  std::string_view name;
  P property;
};
// With these classes a drag write is recorded by the field it moves: "--dnd-top" counts as Inset
// with layout 1, "--dnd-scale" as Transform with layout 0.
constexpr std::array<DragProperty, 6> kDragProperties = {{
    {"--dnd-top", P::Inset},
    {"--dnd-left", P::Inset},
    {"--dnd-width", P::Width},
    {"--dnd-height", P::Height},
    {"--dnd-translate", P::Transform},
    {"--dnd-scale", P::Transform},
}};

const DragProperty* drag_property(std::string_view name) {
  for (const DragProperty& property : kDragProperties) {
    // The comparison is exact and case-sensitive. The pointer leads into the constant table, so it
    // stays valid.
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::optional<css::LengthPercentageAuto> drag_length(std::string_view text) {
  const std::optional<float> px = parse_px_number(text);
  // Nothing is assigned straight to the style field by the caller, so text that does not parse
  // clears the offset or size instead of keeping the previous one.
  if (!px) return std::nullopt;
  return css::LengthPercentageAuto::px(*px);
}

css::LengthPercentage drag_axis(std::string_view word) {
  const std::optional<float> px = parse_px_number(word);
  // Unlike drag_length, an axis that does not parse becomes zero, so a translate always has both
  // parts.
  return px ? css::LengthPercentage::px(*px) : css::LengthPercentage::zero();
}

// The next word of `rest` (split at ASCII white space), taken off its front; empty when none is left.
std::string_view next_word(std::string_view& rest) {
  constexpr std::string_view kSpace = " \t\n\f\r";
  const std::size_t start = rest.find_first_not_of(kSpace);
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  // find_first_of gives npos for the last word, and min turns that into the rest of the text.
  // "10px 4px" yields "10px", leaves " 4px", then yields "4px" and leaves an empty view.
  const std::size_t end = std::min(rest.find_first_of(kSpace), rest.size());
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Moves a dragged element before the next commit: it leaves the flow and the hit test, above everything.
void apply_drag_overlay(css::ComputedStyle& style, std::string_view name, std::string_view value) {
  // These three fields are set for any "--dnd-" name, even one that matches none of the branches
  // below.
  style.position = css::PositionKind::Fixed;
  style.pointer_events = css::PointerEvents::None;
  style.z_index = std::numeric_limits<std::int32_t>::max();
  if (name == "--dnd-top") style.top = drag_length(value);
  if (name == "--dnd-left") style.left = drag_length(value);
  if (name == "--dnd-width") style.width = drag_length(value);
  if (name == "--dnd-height") style.height = drag_length(value);
  if (name == "--dnd-translate") {
    std::string_view words = value;
    const std::string_view x = next_word(words);
    const std::string_view y = next_word(words);
    style.translate = css::TwoLengthPercentages{drag_axis(x), drag_axis(y)};
  }
  if (name == "--dnd-scale") {
    std::string_view words = value;
    // next_finite_number advances `words`, so the second call reads what follows the first number.
    // "1.5" alone scales both axes by 1.5; with no readable number the scale stays as it was,
    // though the overlay fields above are already set.
    const std::optional<float> x = next_finite_number(words);
    if (!x) return;
    const std::optional<float> y = next_finite_number(words);
    style.scale = css::TwoFloats{*x, y.value_or(*x)};
  }
}

// Whether the registry takes the value for the (normalised) name.
bool accepted(std::string_view name, std::string_view value, const LonghandValues& expanded) {
  const bool custom = name.starts_with("--");
  // A non-empty expansion means the value parsed, which settles it; custom and text-applied
  // properties are taken without that proof.
  if (custom || is_text_applied_property(name) || !expanded.empty()) return true;
  const PropertyRegistry& registry = shared_property_registry();
  if (registry.find(name) == nullptr) return false;
  // A property the registry knows without a parser for its values is kept as written, as a sheet keeps it.
  if (registry.find_shorthand(name) == nullptr && registry.find_longhand(name) == nullptr) return true;
  // Here the name has a parser but the value did not expand. A value such as var(--w) is still
  // kept, because it can only be resolved after substitution; anything else is refused.
  return holds_substitution(value);
}

// Writes the attribute text (an empty text leaves an empty attribute); whether it changed.
bool write_style_attribute(ViewDocument& document, NodeId id, const std::string& text) {
  return document.set_attribute(id, "style", text);
}

}  // namespace

bool changes_layout(InlineStyleProperty property) {
  switch (property) {
    case P::Color:
    case P::BackgroundColor:
    case P::Opacity:
    case P::Visibility:
    case P::PointerEvents:
    case P::ZIndex:
    case P::Transform:
    case P::BoxShadow:
    case P::Outline:
    case P::TextDecoration:
    case P::Other:
      return false;
    // A new enumerator lands here and counts as changing layout until it is listed above, which
    // costs an extra layout at worst instead of leaving a stale one.
    default:
      return true;
  }
}


std::optional<MutationRecord> write_inline_style_property(ViewDocument& document, NodeId id, std::string_view name,
                                                          std::string_view value) {
  std::string lowered_value(base::trim_white_space(value));
  if (lowered_value.empty()) return remove_inline_style_property(document, id, name);
  lower_keyword_case(name, lowered_value);
  // A view into lowered_value, which must not be modified from here on.
  const std::string_view trimmed_value = lowered_value;
  const std::optional<ViewDocument::NodeParts> parts = document.node_parts(id);
  if (!parts) return std::nullopt;

  const std::string_view trimmed_name = base::trim_white_space(name);
  // Custom property names are case-sensitive, so "--Gap" stays as written while "Font-Size"
  // becomes "font-size".
  const std::string normalised =
      trimmed_name.starts_with("--") ? std::string(trimmed_name) : base::ascii_lowercase(trimmed_name);
  const LonghandValues expanded = expand_css_wide_keyword(shared_property_registry(), normalised, trimmed_value);
  if (!accepted(normalised, trimmed_value, expanded)) return std::nullopt;

  const std::string old_text = document.attribute(id, "style").value_or(std::string());
  std::vector<InlineDeclaration> declarations = parse_inline_style(old_text);
  bool placed = false;
  // Writing green to "color: red; width: 1px; color: blue" puts it in the first color, keeps width
  // and erases the second color. The declaration keeps its place in the list, and the name ends up
  // there once.
  std::erase_if(declarations, [&](InlineDeclaration& declaration) {
    if (declaration.name != normalised) return false;
    if (placed) return true;
    declaration.value = std::string(trimmed_value);
    placed = true;
    return false;
  });
  if (!placed) declarations.push_back({normalised, std::string(trimmed_value)});
  const std::string new_text = serialize_inline_style(declarations);
  // Compares serialised text, not meaning: an attribute written by hand as "color:red" still
  // counts as changed when red is written again, since it comes back as "color: red;".
  if (new_text == old_text) return std::nullopt;
  if (!document.set_attribute(id, "style", new_text)) return std::nullopt;

  const bool dragging = parts->attributes.contains("data-dnd-dragging");
  // Only a live node has a computed style to update; for a detached one the attribute is the whole
  // effect.
  if (ViewNode* live = document.node(id)) {
    // Null when the node has no parent or the parent is not live; apply_declaration receives it in
    // that form.
    const css::ComputedStyle* parent =
        live->parent && document.node(*live->parent) ? &*document.node(*live->parent)->computed_style : nullptr;
    css::ComputedStyle& style = live->computed_style.make_mut();
    if (dragging && normalised.starts_with("--dnd-")) apply_drag_overlay(style, normalised, trimmed_value);
    const std::optional<ViewportWindow>& window = document.viewport_window;
    // Without a viewport window both sides are zero, and a window without a height gives zero for
    // the height alone.
    const Viewport viewport{window ? window->width : 0.0f, window && window->height ? *window->height : 0.0f};
    for (const auto& [longhand, parsed] : expanded) {
      // The font size is read again on each pass, so a longhand that changes it affects the
      // longhands applied after it.
      apply_declaration(style, longhand, parsed, parent, style.font.size, viewport);
      if (longhand == "outline-style") style.outline_style_specified = true;
    }
  }
  // Outside a drag the "--dnd-" names get no special class and are recorded like any other custom
  // property.
  const DragProperty* drag = dragging ? drag_property(trimmed_name) : nullptr;
  return property_record(id, drag ? drag->property : property_id_from_name(name), is_custom_property(name));
}

std::optional<MutationRecord> remove_inline_style_property(ViewDocument& document, NodeId id, std::string_view name) {
  // Called without a value, this takes the declaration out. The computed style is left as it is,
  // because what applies next depends on the cascade; the record hands that to the commit.
  if (!write_style_property(document, id, name)) return std::nullopt;
  return property_record(id, property_id_from_name(name), is_custom_property(name));
}

std::optional<MutationRecord> write_inline_style_text(ViewDocument& document, NodeId id, std::string_view text) {
  if (!document.node_parts(id)) return std::nullopt;
  // The old declarations must be read before the attribute is replaced below, since the record
  // also depends on what disappears.
  const std::vector<InlineDeclaration> old_declarations =
      parse_inline_style(document.attribute(id, "style").value_or(std::string()));
  const std::vector<InlineDeclaration> new_declarations = parse_inline_style(text);
  bool layout = false;
  bool inherited = false;
  // Both lists count: going from "width: 10px" to "color: red" sets layout because of the old
  // width and inherited because of the new color.
  for (const std::vector<InlineDeclaration>* list : {&old_declarations, &new_declarations}) {
    for (const InlineDeclaration& declaration : *list) {
      const P property = property_id_from_name(declaration.name);
      layout = layout || changes_layout(property);
      inherited = inherited || is_custom_property(declaration.name) || reaches_descendants(property);
    }
  }
  if (!write_style_attribute(document, id, serialize_inline_style(new_declarations))) return std::nullopt;
  return MutationRecord{.kind = {MutationKind::StyleText{.layout = static_cast<std::uint8_t>(layout ? 1 : 0)}},
                        .target = id,
                        .flags = style_flags(inherited)};
}

std::optional<std::string> inline_style_value(const ViewDocument& document, NodeId id, std::string_view name) {
  const std::optional<std::string> text = document.attribute(id, "style");
  if (!text) return std::nullopt;
  std::optional<std::string> value;
  for (InlineDeclaration& declaration : parse_inline_style(*text)) {
    // Each hit overwrites the one before, so "color: red; color: blue" gives "blue". Moving the
    // text out is fine because the parsed list is a temporary that lives only for this loop.
    if (declaration.name == name) value = std::move(declaration.value);
  }
  return value;
}

}  // namespace morva::web
