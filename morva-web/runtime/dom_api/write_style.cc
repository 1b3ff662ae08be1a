/*
 * Reads and edits the text of an element's style attribute, and holds small helpers for the
 * numbers and property names found in such text. Removing a property takes the attribute through a
 * full round trip: it is parsed into a list of declarations, the named ones are erased, and the
 * list is written back as text. For a live node the matching fields of its computed style are then
 * set back to their defaults. The number readers and the name lookup keep no state and do not
 * touch the document.
 */
#include "morva-web/runtime/dom_api/write_style.h"

#include <cmath>

#include "morva-web/dom/view_document.h"
#include "morva-web/style/sheet/value_case.h"
#include "morva-web/style/values/registry.h"
#include "morva-web/util/declaration_split.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Copies the computed-style fields that property `name` sets from the default style into `style`. False for
// a name that resets nothing, and for every name the property registry does not list.
bool reset_property(std::string_view name, css::ComputedStyle& style) {
  // The registry is asked first, so neither the table nor the border prefix rule below can accept
  // a name it does not list.
  if (shared_property_registry().find(name) == nullptr) return false;
  // Built on the first call that gets this far and shared by later calls; the reset functions only
  // read from it.
  static const css::ComputedStyle kDefault = css::ComputedStyle::default_value();
  struct Reset {
    std::string_view name;
    void (*apply)(css::ComputedStyle&, const css::ComputedStyle&);
  };
// Builds one table entry from a name and a statement over `s` (the style being changed) and `d`
// (the defaults). The lambda captures nothing, which lets it convert to the plain function pointer
// in `Reset`. A body that sets several fields joins them with the comma operator and needs its own
// parentheses, or the preprocessor would take each comma as the start of another macro argument.
#define MORVA_RESET(property, body) \
  Reset { property, [](css::ComputedStyle& s, const css::ComputedStyle& d) { body; } }
  // A shorthand entry must reset each field that its longhand entries reset: "flex" covers grow,
  // shrink and basis, while "flex-grow" touches one field. Names are matched whole, so
  // "margin-top" changes one side and leaves the other three as they are.
  static const Reset kResets[] = {
      MORVA_RESET("float", s.float_ = d.float_),
      MORVA_RESET("clear", s.clear = d.clear),
      MORVA_RESET("color", s.color = d.color),
      MORVA_RESET("width", s.width = d.width),
      MORVA_RESET("height", s.height = d.height),
      MORVA_RESET("top", s.top = d.top),
      MORVA_RESET("right", s.right = d.right),
      MORVA_RESET("bottom", s.bottom = d.bottom),
      MORVA_RESET("left", s.left = d.left),
      MORVA_RESET("margin", s.margin = d.margin),
      MORVA_RESET("margin-top", s.margin.top = d.margin.top),
      MORVA_RESET("margin-right", s.margin.right = d.margin.right),
      MORVA_RESET("margin-bottom", s.margin.bottom = d.margin.bottom),
      MORVA_RESET("margin-left", s.margin.left = d.margin.left),
      MORVA_RESET("padding", s.padding = d.padding),
      MORVA_RESET("padding-top", s.padding.top = d.padding.top),
      MORVA_RESET("padding-right", s.padding.right = d.padding.right),
      MORVA_RESET("padding-bottom", s.padding.bottom = d.padding.bottom),
      MORVA_RESET("padding-left", s.padding.left = d.padding.left),
      MORVA_RESET("border", s.border = d.border),
      MORVA_RESET("display", s.display = d.display),
      MORVA_RESET("z-index", s.z_index = d.z_index),
      MORVA_RESET("opacity", s.opacity = d.opacity),
      MORVA_RESET("position", s.position = d.position),
      MORVA_RESET("min-width", s.min_width = d.min_width),
      MORVA_RESET("max-width", s.max_width = d.max_width),
      MORVA_RESET("min-height", s.min_height = d.min_height),
      MORVA_RESET("max-height", s.max_height = d.max_height),
      MORVA_RESET("box-sizing", s.box_sizing = d.box_sizing),
      MORVA_RESET("visibility", s.visibility = d.visibility),
      MORVA_RESET("aspect-ratio", s.aspect_ratio = d.aspect_ratio),
      MORVA_RESET("font", s.font = d.font),
      MORVA_RESET("font-size", s.font.size = d.font.size),
      MORVA_RESET("font-style", s.font.style = d.font.style),
      MORVA_RESET("font-weight", s.font.weight = d.font.weight),
      MORVA_RESET("font-family", s.font.family = d.font.family),
      MORVA_RESET("line-height", s.line_height = d.line_height),
      MORVA_RESET("flex", (s.flex_grow = d.flex_grow, s.flex_shrink = d.flex_shrink, s.flex_basis = d.flex_basis)),
      MORVA_RESET("flex-wrap", s.flex_wrap = d.flex_wrap),
      MORVA_RESET("flex-grow", s.flex_grow = d.flex_grow),
      MORVA_RESET("flex-shrink", s.flex_shrink = d.flex_shrink),
      MORVA_RESET("flex-basis", s.flex_basis = d.flex_basis),
      MORVA_RESET("flex-direction", s.flex_direction = d.flex_direction),
      MORVA_RESET("outline", (s.outline_width = d.outline_width, s.outline_style = d.outline_style,
                              s.outline_style_specified = d.outline_style_specified,
                              s.outline_color = d.outline_color)),
      MORVA_RESET("outline-style",
                  (s.outline_style = d.outline_style, s.outline_style_specified = d.outline_style_specified)),
      MORVA_RESET("outline-width", s.outline_width = d.outline_width),
      MORVA_RESET("outline-color", s.outline_color = d.outline_color),
      MORVA_RESET("outline-offset", s.outline_offset = d.outline_offset),
      MORVA_RESET("overflow", s.overflow = d.overflow),
      MORVA_RESET("overflow-x", s.overflow.x = d.overflow.x),
      MORVA_RESET("overflow-y", s.overflow.y = d.overflow.y),
      MORVA_RESET("text-align", s.text.align = d.text.align),
      MORVA_RESET("text-transform", s.text.transform = d.text.transform),
      MORVA_RESET("text-decoration",
                  (s.text.decoration = d.text.decoration, s.text.decoration_color = d.text.decoration_color,
                   s.text.decoration_style = d.text.decoration_style)),
      MORVA_RESET("white-space", s.text.white_space = d.text.white_space),
      MORVA_RESET("pointer-events", s.pointer_events = d.pointer_events),
      MORVA_RESET("align-self", s.align_self = d.align_self),
      MORVA_RESET("align-items",
                  (s.align_items = d.align_items, s.align_items_specified = d.align_items_specified)),
      MORVA_RESET("align-content", s.align_content = d.align_content),
      MORVA_RESET("justify-self", s.justify_self = d.justify_self),
      MORVA_RESET("justify-items", s.justify_items = d.justify_items),
      MORVA_RESET("justify-content", s.justify_content = d.justify_content),
      MORVA_RESET("background",
                  (s.background_color = d.background_color, s.background_image = d.background_image,
                   s.background_size = d.background_size, s.background_position = d.background_position,
                   s.background_repeat = d.background_repeat, s.background_clip = d.background_clip,
                   s.background_origin = d.background_origin, s.background_attachment = d.background_attachment)),
      MORVA_RESET("background-color", s.background_color = d.background_color),
      MORVA_RESET("background-size", s.background_size = d.background_size),
      MORVA_RESET("background-clip", s.background_clip = d.background_clip),
      MORVA_RESET("background-image", s.background_image = d.background_image),
      MORVA_RESET("background-repeat", s.background_repeat = d.background_repeat),
      MORVA_RESET("background-origin", s.background_origin = d.background_origin),
      MORVA_RESET("background-position", s.background_position = d.background_position),
  };
#undef MORVA_RESET
  // A plain scan in table order. No name occurs twice, so the order of the entries does not
  // matter.
  for (const Reset& reset : kResets) {
    if (reset.name == name) {
      reset.apply(style, kDefault);
      return true;
    }
  }
  // The border shorthands and longhands (border-width, border-top-color, ...) reset the border record.
  if (name.starts_with("border-")) {
    style.border = kDefault.border;
    return true;
  }
  // A registered property with no entry ends here with `style` unchanged, which tells the caller
  // that there is nothing to store.
  return false;
}

}  // namespace

// Declarations keep their source order, and a property declared twice yields two entries. Empty
// text gives an empty list.
std::vector<InlineDeclaration> parse_inline_style(std::string_view text) {
  std::vector<InlineDeclaration> declarations;
  const std::vector<std::string_view> pieces = parse_declaration_block(text);
  // `next_declaration` moves the cursor forward through the pieces, so it has to live outside the
  // loop.
  std::size_t cursor = 0;
  while (const std::optional<DeclarationPair> declaration = next_declaration(pieces, &cursor)) {
    // Name and value are copied into owned strings, so the result does not depend on `text`
    // staying alive. The reference is used before the next `emplace_back`, which could move the
    // elements.
    InlineDeclaration& added = declarations.emplace_back(
        InlineDeclaration{std::string(declaration->name), std::string(declaration->value)});
    lower_keyword_case(added.name, added.value);
  }
  return declarations;
}

// Each declaration ends with a semicolon, the last one included, and a single space separates
// neighbours: color/red and top/0 become "color: red; top: 0;". Values are written as stored, with
// no escaping, and an empty list gives an empty string.
std::string serialize_inline_style(const std::vector<InlineDeclaration>& declarations) {
  std::string text;
  for (const InlineDeclaration& declaration : declarations) {
    if (!text.empty()) text += ' ';
    text += declaration.name;
    text += ": ";
    text += declaration.value;
    text += ';';
  }
  return text;
}

// Accepts a number with or without the px unit, so "12px" and " 12 " both give 12. Other units are
// not removed and are left for the number parser to judge.
std::optional<float> parse_px_number(std::string_view text) {
  std::string_view number = trim_white_space(text);
  while (number.ends_with("px")) number.remove_suffix(2);
  const std::optional<float> value = parse_f32(number);
  // Infinity and NaN are refused as well as unparsable text, so a returned value can be used in
  // arithmetic without another check.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The flag is what separates a real zero from a failure: "0px" gives {true, 0}, while text that is
// not a number gives {false, 0}.
std::pair<bool, float> parse_px_number_or_fail(std::string_view text) {
  const std::optional<float> value = parse_px_number(text);
  return {value.has_value(), value.value_or(0.0f)};
}

// Takes the next usable number off the front of `tokens`, which the caller passes again to
// continue. Tokens that are not finite numbers are skipped: "1 foo 2" gives 1, then 2, then
// nothing. Only white space separates tokens, so "1,2" is read as one token.
std::optional<float> next_finite_number(std::string_view& tokens) {
  while (true) {
    tokens = trim_white_space(tokens);
    if (tokens.empty()) return std::nullopt;
    std::size_t end = 0;
    while (end < tokens.size() && !is_ascii_white_space(tokens[end])) ++end;
    const std::string_view token = tokens.substr(0, end);
    // The token is consumed before it is judged, so a rejected one is not read again and the loop
    // comes to an end.
    tokens.remove_prefix(end);
    const std::optional<float> value = parse_f32(token);
    if (value && std::isfinite(*value)) return value;
  }
}

std::optional<std::string> style_attribute(const ViewDocument& document, NodeId id) {
  return document.attribute(id, "style");
}

// Removes the property `name` from the element's style attribute; no new value is taken. The
// result is false for an id that is neither live nor detached and for a property the attribute
// does not declare.
bool write_style_property(ViewDocument& document, NodeId id, std::string_view name) {
  if (!document.contains(id) && !document.is_detached(id)) return false;
  // A missing attribute reads as empty text, which leaves nothing to erase and ends in the early
  // return below.
  std::vector<InlineDeclaration> declarations =
      parse_inline_style(style_attribute(document, id).value_or(std::string()));
  // Declared names are compared exactly with the trimmed name, and every declaration of that name
  // goes. With "color: red; top: 1px; color: blue", removing color leaves "top: 1px;".
  const std::string_view trimmed = trim_white_space(name);
  // Removing a property the attribute does not declare changes nothing: the attribute keeps its text and the
  // value the sheets give stays.
  if (std::erase_if(declarations, [&](const InlineDeclaration& declaration) { return declaration.name == trimmed; }) ==
      0) {
    return false;
  }
  // The attribute stays, empty, when its last declaration goes.
  const bool written = document.set_attribute(id, "style", serialize_inline_style(declarations));
  // Looked up after the attribute write, so the pointer reflects the document as that write left
  // it. A detached element has no live node, and the outcome of the attribute write is its whole
  // result.
  ViewNode* live = document.node(id);
  if (live == nullptr) return written;
  // The removed value stops applying at once, before the next restyle.
  css::ComputedStyle style = *live->computed_style;
  // The reset works on a copy, so a name that resets nothing leaves the node's stored style alone.
  if (!reset_property(name, style)) return written;
  live->computed_style = std::move(style);
  // Reached only once the computed style was replaced, which counts as a change whatever the
  // attribute write reported.
  return true;
}

// Maps a property name to the group it belongs to. Longhands share the id of their group, so
// "margin-left" and "margin" both give Margin, and the caller cannot tell from the id which side
// was named.
InlineStyleProperty property_id_from_name(std::string_view name) {
  using P = InlineStyleProperty;
  struct Entry {
    std::string_view name;
    P property;
  };
  // "flex" shares its id with "flex-basis", while "flex-grow" and "flex-shrink" have ids of their
  // own. "border" has no entry; only the border width names do.
  static constexpr Entry kEntries[] = {
      {"display", P::Display},
      {"position", P::Position},
      {"top", P::Inset},
      {"left", P::Inset},
      {"right", P::Inset},
      {"bottom", P::Inset},
      {"inset", P::Inset},
      {"inset-block", P::Inset},
      {"inset-block-start", P::Inset},
      {"inset-block-end", P::Inset},
      {"inset-inline", P::Inset},
      {"inset-inline-start", P::Inset},
      {"inset-inline-end", P::Inset},
      {"float", P::Float},
      {"width", P::Width},
      {"height", P::Height},
      {"min-width", P::MinWidth},
      {"max-width", P::MaxWidth},
      {"min-height", P::MinHeight},
      {"max-height", P::MaxHeight},
      {"margin", P::Margin},
      {"margin-top", P::Margin},
      {"margin-right", P::Margin},
      {"margin-bottom", P::Margin},
      {"margin-left", P::Margin},
      {"padding", P::Padding},
      {"padding-top", P::Padding},
      {"padding-right", P::Padding},
      {"padding-bottom", P::Padding},
      {"padding-left", P::Padding},
      {"border-width", P::BorderWidth},
      {"border-top-width", P::BorderWidth},
      {"border-right-width", P::BorderWidth},
      {"border-bottom-width", P::BorderWidth},
      {"border-left-width", P::BorderWidth},
      {"color", P::Color},
      {"background-color", P::BackgroundColor},
      {"opacity", P::Opacity},
      {"visibility", P::Visibility},
      {"pointer-events", P::PointerEvents},
      {"z-index", P::ZIndex},
      {"transform", P::Transform},
      {"box-shadow", P::BoxShadow},
      {"outline", P::Outline},
      {"outline-width", P::Outline},
      {"outline-style", P::Outline},
      {"outline-color", P::Outline},
      {"font-size", P::FontSize},
      {"font-family", P::FontFamily},
      {"font-weight", P::FontWeight},
      {"line-height", P::LineHeight},
      {"text-align", P::TextAlign},
      {"text-decoration", P::TextDecoration},
      {"text-decoration-line", P::TextDecoration},
      {"text-decoration-color", P::TextDecoration},
      {"text-decoration-style", P::TextDecoration},
      {"white-space", P::WhiteSpace},
      {"overflow", P::Overflow},
      {"overflow-x", P::Overflow},
      {"overflow-y", P::Overflow},
      {"flex-direction", P::FlexDirection},
      {"flex-grow", P::FlexGrow},
      {"flex-shrink", P::FlexShrink},
      {"flex", P::FlexBasis},
      {"flex-basis", P::FlexBasis},
      {"align-items", P::AlignItems},
      {"align-self", P::AlignSelf},
      {"justify-content", P::JustifyContent},
      {"grid-template-columns", P::GridTemplateColumns},
      {"grid-template-rows", P::GridTemplateRows},
      {"gap", P::Gap},
      {"row-gap", P::Gap},
      {"column-gap", P::Gap},
      {"order", P::Order},
      {"flex-wrap", P::FlexWrap},
  };
  // The comparison is exact and case-sensitive, so names must arrive in lower case and without
  // surrounding space: "Width" would give Other.
  for (const Entry& entry : kEntries) {
    if (entry.name == name) return entry.property;
  }
  return P::Other;
}

}  // namespace morva::web
