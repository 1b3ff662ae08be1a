/*
 * Builds one element's computed style in a single result record that each step changes in place.
 * Custom properties and the font size are settled before the main loop, because later values are
 * substituted and measured with them. The loop sends each remaining declaration down one of three
 * paths: grid and content text, longhands expanded through the registry, or the substituted text
 * as a single keyword. Two side sets note which border colours and widths were declared, and the
 * closing steps read them together with the final display, overflow and text colour.
 */
#include "morva-web/style/cascade/resolve.h"

#include <array>
#include <string>

#include "morva-css/content/content.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/cascade/restyle.h"
#include "morva-web/style/cascade/ua_defaults.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/values/grid.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::Display;

// The index of a name is its bit in `BorderSides` and its place in the side arrays of the other
// border helpers, so the order top, right, bottom, left must be the same in all of them.
constexpr std::array<std::string_view, 4> kBorderColorNames = {"border-top-color", "border-right-color",
                                                                "border-bottom-color", "border-left-color"};

// Marks the border sides whose colour a longhand declares, other than as currentcolor.
void note_declared_border_color(std::string_view name, const PropertyValue& value, BorderSides& declared) {
  for (std::size_t side = 0; side < kBorderColorNames.size(); ++side) {
    if (name != kBorderColorNames[side]) continue;
    const auto* keyword = value.get_if<PropertyValue::Keyword>();
    if (keyword != nullptr && is_currentcolor(trim_white_space(keyword->text))) return;
    declared.set(side);
  }
}

constexpr std::array<std::string_view, 4> kBorderWidthNames = {"border-top-width", "border-right-width",
                                                                "border-bottom-width", "border-left-width"};

// Marks the border sides whose width a longhand declares; the initial value counts as undeclared.
void note_declared_border_width(std::string_view name, const PropertyValue& value, BorderSides& declared) {
  // With `initial` or `unset` the width counts as missing, so a visible side that ends at 0 still
  // gets the medium width.
  if (value.kind() == PropertyValue::Kind::Initial || value.kind() == PropertyValue::Kind::Unset) return;
  for (std::size_t side = 0; side < kBorderWidthNames.size(); ++side) {
    if (name == kBorderWidthNames[side]) declared.set(side);
  }
}

// A border width's initial value is medium (3 px): a side given a visible style and no width of its own is that
// wide. A width the element's defaults gave stays.
void give_medium_border_widths(css::ComputedStyle& style, const BorderSides& declared) {
  constexpr float kMediumPx = 3.0f;
  css::Border* sides[] = {&style.border.top, &style.border.right, &style.border.bottom, &style.border.left};
  for (std::size_t side = 0; side < 4; ++side) {
    css::Border& border = *sides[side];
    const bool visible = border.style != css::BorderStyle::None && border.style != css::BorderStyle::Hidden;
    // The declared bit separates an authored zero from a missing width: `border-top-width: 0` with
    // a solid style stays 0, while a solid style alone turns a width of 0 into the snapped 3 px.
    // Widths other than 0 are kept whether declared or not.
    if (visible && !declared.test(side) && border.width == 0.0f) border.width = css::snap_line_width(kMediumPx);
  }
}

bool is_grid_line_name(std::string_view name) {
  return name.starts_with("grid-row") || name.starts_with("grid-column");
}

// Grid declarations and content are read from their substituted text; true when `name` was one of them.
bool apply_text_declaration(css::ComputedStyle& style, std::string_view name, std::string_view raw,
                            const CustomPropertyMap& custom, float font_size, Viewport viewport) {
  if (!is_text_applied_property(name)) return false;
  // Substitution comes before parsing because a variable may hold any part of the value, even a
  // whole track list.
  const std::string text = substitute_var_and_env(raw, custom);
  if (name == "grid-area") {
    parse_grid_area(style, text);
  } else if (is_grid_line_name(name)) {
    parse_grid_line_placement(style, name, text);
  } else if (name == "content") {
    style.content = css::parse_content_value(text);
  } else if (name == "grid-template") {
    GridTemplate parsed = parse_grid_template(text, font_size, viewport);
    if (parsed.areas) style.grid_template_areas = std::move(parsed.areas);
    style.grid_template_columns = std::move(parsed.columns.tracks);
    style.auto_fill_min_px = parsed.columns.auto_fill_min_px;
    style.auto_fit_min_px = parsed.columns.auto_fit_min_px;
    if (!parsed.rows.empty()) style.grid_template_rows = std::move(parsed.rows);
  } else if (name == "grid-template-areas") {
    style.grid_template_areas = parse_grid_template_areas(text);
  } else if (name == "grid-template-rows") {
    style.grid_template_rows = parse_grid_track_list(text, font_size, viewport).tracks;
  } else if (name == "grid-template-columns") {
    // The tracks and the two auto-repeat minimums come from one parse and are stored together, so
    // a later column list also replaces the minimums of an earlier one.
    GridTrackList columns = parse_grid_track_list(text, font_size, viewport);
    style.grid_template_columns = std::move(columns.tracks);
    style.auto_fill_min_px = columns.auto_fill_min_px;
    style.auto_fit_min_px = columns.auto_fit_min_px;
  } else if (name == "grid-auto-flow") {
    style.grid_auto_flow = parse_grid_auto_flow_value(text);
  } else if (name == "grid-auto-rows") {
    style.grid_auto_rows = parse_grid_track_size(text, font_size, viewport);
  } else if (name == "grid-auto-columns") {
    style.grid_auto_columns = parse_grid_track_size(text, font_size, viewport);
  } else {
    return false;  // another grid-template-* name: left to declaration application
  }
  return true;
}

bool is_flex_or_grid(Display display) {
  return display == Display::Flex || display == Display::InlineFlex || display == Display::Grid ||
         display == Display::InlineGrid;
}

// CSS Display 3 blockification of flex and grid items, floats and absolutely positioned boxes.
void blockify(css::ComputedStyle& style, const css::ComputedStyle* parent) {
  const bool blockified = (parent != nullptr && is_flex_or_grid(parent->display)) ||
                          style.float_ != css::Float::None || style.position == css::PositionKind::Absolute ||
                          style.position == css::PositionKind::Fixed;
  if (!blockified) return;
  // Recorded before the switch, which overwrites the inline display it depends on. Boxes that
  // return above keep the value they had.
  style.blockified_from_inline = style.display == Display::Inline || style.display == Display::InlineBlock ||
                                 style.display == Display::InlineFlex || style.display == Display::InlineGrid ||
                                 style.display == Display::InlineTable;
  switch (style.display) {
    case Display::Inline:
    case Display::InlineBlock:
      style.display = Display::Block;
      break;
    case Display::InlineFlex:
      style.display = Display::Flex;
      break;
    case Display::InlineGrid:
      style.display = Display::Grid;
      break;
    case Display::InlineTable:
      style.display = Display::Table;
      break;
    // Table parts lose their table role and become plain blocks: a `table-cell` child of a flex
    // container ends as `block`. Displays such as `flex` or `grid` fall to the default and stay.
    case Display::TableRow:
    case Display::TableCell:
    case Display::TableHeaderGroup:
    case Display::TableRowGroup:
    case Display::TableFooterGroup:
    case Display::TableCaption:
    case Display::TableColumn:
    case Display::TableColumnGroup:
      style.display = Display::Block;
      break;
    default:
      break;
  }
}

bool scrolls(css::OverflowKind kind) {
  return kind == css::OverflowKind::Hidden || kind == css::OverflowKind::Scroll || kind == css::OverflowKind::Auto;
}

// CSS Overflow 3: visible and clip do not pair with a scrolling axis.
void pair_overflow_axes(css::Overflow2D& overflow) {
  // An axis changes only when the other one scrolls: x visible with y hidden gives x auto, and x
  // scroll with y clip gives y hidden. With both axes visible or clip neither block runs, and with
  // both scrolling nothing changes.
  const css::OverflowKind horizontal = overflow.x;
  if (scrolls(overflow.y)) {
    if (overflow.x == css::OverflowKind::Visible) overflow.x = css::OverflowKind::Auto;
    if (overflow.x == css::OverflowKind::Clip) overflow.x = css::OverflowKind::Hidden;
  }
  if (scrolls(horizontal)) {
    if (overflow.y == css::OverflowKind::Clip) overflow.y = css::OverflowKind::Hidden;
    if (overflow.y == css::OverflowKind::Visible) overflow.y = css::OverflowKind::Auto;
  }
}

css::ListStyleType nested_list_marker(css::ListStyleType outer) {
  switch (outer) {
    case css::ListStyleType::Disc:
      return css::ListStyleType::Circle;
    case css::ListStyleType::Circle:
      return css::ListStyleType::Square;
    default:
      return css::ListStyleType::Disc;
  }
}

}  // namespace

ResolvedStyle resolve(const CascadedDeclarations& cascaded, const css::ComputedStyle* parent,
                      const CustomPropertyMap* parent_custom_properties, Viewport viewport, const ElementTag& tag,
                      const AttributeMap* attributes, const PropertyRegistry& registry) {
  ResolvedStyle out;
  CustomPropertyMap& custom = out.custom_properties;
  // The map is a copy, so the element's own custom properties override inherited ones without
  // touching the parent's map. They are all collected before other values are read, so
  // `var(--gap)` works even when `--gap` comes later in the cascade order.
  if (parent_custom_properties != nullptr) custom = *parent_custom_properties;
  for (const auto& [name, value] : cascaded.declarations) {
    if (name.size() >= 2 && name.starts_with("--")) custom.insert_or_assign(name, value);
  }

  css::ComputedStyle& style = out.style;
  float base_font_size = 16.0f;
  if (parent != nullptr) {
    style.inherit_from(*parent);
    base_font_size = parent->font.size;
  }
  apply_ua_element_defaults(style, tag, base_font_size, attributes);
  // The marker follows the direct parent's: a `ul` in a list item with disc bullets gets circles,
  // and one in a circle item gets squares. This happens before the declarations are applied, so an
  // authored `list-style-type` still wins.
  if (tag == TagKind::Ul && parent != nullptr && parent->display == Display::ListItem) {
    style.list_style_type = nested_list_marker(parent->list_style_type);
  }

  // Em sizes here refer to the parent's size, and the result then serves as the em of the other
  // properties. With a 20 px parent, `font-size: 1.5em` gives 30 px, and `padding-left: 2em` then
  // gives 60 px.
  if (const auto font_size = cascaded.get("font-size")) {
    const LonghandValues values = expand_declaration(registry, "font-size", *font_size, custom);
    if (const PropertyValue* value = values.find("font-size")) {
      apply_font_size(style, *value, base_font_size, viewport);
    }
  }
  const float font_size = style.font.size;

  BorderSides declared_border_colors;
  BorderSides declared_border_widths;
  for (const auto& [name, value] : cascaded.declarations) {
    if (name == "font-size" || name.starts_with("--")) continue;
    if (apply_text_declaration(style, name, value, custom, font_size, viewport)) continue;
    const LonghandValues longhands = expand_declaration(registry, name, value, custom);
    if (!longhands.empty()) {
      for (const auto& [longhand, longhand_value] : longhands) {
        note_declared_border_color(longhand, longhand_value, declared_border_colors);
        note_declared_border_width(longhand, longhand_value, declared_border_widths);
        apply_declaration(style, longhand, longhand_value, parent, font_size, viewport);
      }
      continue;
    }
    std::string substituted = substitute_var_and_env(value, custom);
    // A variable that leaves nothing but white space drops the declaration, so the value from
    // inheritance, the defaults or an earlier declaration stays.
    if (value.find("var(") != std::string::npos && trim_white_space(substituted).empty()) continue;
    apply_declaration(style, name, PropertyValue(PropertyValue::Keyword{std::move(substituted)}), parent,
                      font_size, viewport);
  }

  // Runs after the loop because a border's style and width can come from separate declarations in
  // either order.
  give_medium_border_widths(style, declared_border_widths);
  blockify(style, parent);
  pair_overflow_axes(style.overflow);
  style.outline_style_specified = cascaded.contains("outline-style");
  // A button that is given its own display, for example `grid`, gets these alignments unless the
  // author set them. The two properties are decided separately, so an authored `align-items:
  // center` stays while `justify-content` becomes flex-start.
  if (tag == TagKind::Button && cascaded.contains("display") && style.display != Display::InlineFlex) {
    if (!cascaded.contains("align-items")) style.align_items = css::AlignItems::Stretch;
    if (!cascaded.contains("justify-content")) style.justify_content = css::JustifyContent::FlexStart;
  }
  // The text colour may be declared after the borders, so sides that follow it are filled only
  // now, when `style.color` has its final value.
  apply_current_color_borders(style, tag, declared_border_colors);
  return out;
}

}  // namespace morva::web
