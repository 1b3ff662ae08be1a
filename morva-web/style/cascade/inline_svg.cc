/*
 * Turns the live subtree of an svg element into markup text, then edits that text so it carries
 * the element's computed colours and font. The refresh functions find the svg, have
 * write_svg_markup build fresh text from tags, attributes and children, and store it on the node
 * as its svg body. serialize_inline_svg then works on that stored text, so it has to run after the
 * body is set and does nothing on a node without one. Because a refresh starts again from the
 * tree, literal colours and font attributes written by an earlier pass do not build up.
 */
#include "morva-web/style/cascade/inline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/html/markup_escape.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/style/values/color_declaration.h"
#include "morva-web/style/values/var_resolve.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Room for a typical small icon, so that rebuilding one rarely grows the text.
constexpr std::size_t kInitialMarkupCapacity = 512;

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, since an empty one matches at each position and the loop would
// not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The element's attributes other than `class`, by name in byte order.
std::vector<const AttributeMap::Entry*> markup_attributes(const AttributeMap& attributes) {
  // Holds pointers into `attributes`, so the result is usable only while that map lives and stays
  // unchanged. Sorting makes the markup independent of the map's iteration order.
  std::vector<const AttributeMap::Entry*> sorted;
  sorted.reserve(attributes.size());
  for (const AttributeMap::Entry& entry : attributes) {
    if (entry.first != "class") sorted.push_back(&entry);
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return sorted;
}

// The four character references that attribute values are written with, read back.
std::string unescape_attribute_value(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  // A single left-to-right pass, so the result of one replacement is not read again: "&amp;lt;"
  // becomes "&lt;" and not "<". An ampersand that starts none of the four references is copied as
  // it is.
  for (std::size_t i = 0; i < value.size();) {
    bool replaced = false;
    for (const auto& [reference, character] : {std::pair<std::string_view, char>{"&quot;", '"'},
                                               {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}}) {
      if (value.substr(i).starts_with(reference)) {
        text += character;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += value[i++];
  }
  return text;
}

// The value of one colour attribute made literal: var() and env() references substituted, a colour written
// in the rgb() form; nothing when the value stays as written.
std::optional<std::string> literal_color_value(std::string_view written, const CustomPropertyMap& custom_properties) {
  // Without var() the value is only tried as a colour. The caller passes every double-quoted value
  // of its attribute names, so plain colours in the same markup are put into the rgb() form too.
  if (written.find("var(") == std::string_view::npos) {
    const std::optional<css::Color> color = parse_color_declaration(unescape_attribute_value(written));
    if (color) return svg_color_text(*color);
    return std::nullopt;
  }
  const std::string substituted = substitute_var_and_env(unescape_attribute_value(written), custom_properties);
  if (const std::optional<css::Color> color = parse_color_declaration(substituted)) return svg_color_text(*color);
  // A substitution that leaves only white space counts as no value, and the attribute keeps its
  // written text.
  if (trim_white_space(substituted).empty()) return std::nullopt;
  // Page style sheets choose the substituted text: it is escaped like every attribute value, so it cannot
  // close the attribute or add markup.
  std::string escaped;
  append_escaped_attribute_value(escaped, substituted);
  return escaped;
}

// Colour attributes whose double-quoted values use var(): each value is substituted from the element's custom
// properties and written as a colour when it is one. Single-quoted values are left alone.
void resolve_color_attributes(std::string& markup, const CustomPropertyMap& custom_properties) {
  // The leading space in the search text keeps "color" from matching inside "stop-color" or
  // "flood-color".
  for (std::string_view name : {"fill", "stroke", "stop-color", "flood-color", "lighting-color", "color"}) {
    const std::string opening = " " + std::string(name) + "=\"";
    std::size_t at = markup.find(opening);
    while (at != std::string::npos) {
      const std::size_t start = at + opening.size();
      const std::size_t end = markup.find('"', start);
      if (end == std::string::npos) break;  // an unclosed value ends the scan for this name
      const std::optional<std::string> replacement =
          literal_color_value(std::string_view(markup).substr(start, end - start), custom_properties);
      // The scan goes on behind the closing quote, whose place moves with the length of the
      // replacement. For a value starting at 10 that becomes "rgb(255, 0, 0)", 14 characters, the
      // next search starts at 10 + 14 + 1 = 25.
      std::size_t next = end + 1;
      if (replacement) {
        markup.replace(start, end - start, *replacement);
        next = start + replacement->size() + 1;
      }
      at = markup.find(opening, next);
    }
  }
}

}  // namespace

// The attribute forms need a space right before the name, which is how write_svg_markup separates
// attributes.
bool root_tag_declares(std::string_view tag_text, std::string_view name) {
  const std::string spaced = " " + std::string(name) + "=";
  return tag_text.find(spaced + "\"") != std::string_view::npos ||
         tag_text.find(spaced + "'") != std::string_view::npos ||
         tag_text.find(std::string(name) + ":") != std::string_view::npos;
}

// The text handed on runs from "<svg" up to, but not including, the first ">". Without a complete
// opening tag the answer is false.
bool svg_root_declares(std::string_view markup, std::string_view name) {
  const std::size_t open = markup.find("<svg");
  if (open == std::string_view::npos) return false;
  const std::size_t close = markup.find('>', open);
  if (close == std::string_view::npos) return false;
  return root_tag_declares(markup.substr(open, close - open), name);
}

std::string svg_color_text(css::Color color) {
  char text[48];
  // Alpha 255 takes the short form, and lower values are divided by 255: 128 is written 0.502 and
  // 254 is written 0.996.
  if (color.a == 255) {
    std::snprintf(text, sizeof text, "rgb(%u, %u, %u)", unsigned{color.r}, unsigned{color.g}, unsigned{color.b});
  } else {
    std::snprintf(text, sizeof text, "rgba(%u, %u, %u, %.3f)", unsigned{color.r}, unsigned{color.g},
                  unsigned{color.b}, color.a / 255.0);
  }
  return text;
}

std::string svg_font_size_text(float size) {
  const double value = size;
  const double whole = std::round(value);
  // 16.0004 is written "16", while 13.5 becomes "13.500" and then loses its zeros to give "13.5".
  // The clamp comes before the cast because converting a double outside the int32 range is
  // undefined behaviour.
  if (std::abs(value - whole) <= 0.001) {
    const double clamped = std::clamp(whole, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return std::to_string(static_cast<std::int32_t>(clamped));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string written = text;
  while (written.ends_with('0')) written.pop_back();
  if (written.ends_with('.')) written.pop_back();
  return written;
}

bool is_inline_svg(const ViewDocument& document, NodeId id) {
  const ViewNode* live = document.node(id);
  // A node that still holds a body counts even once it has a "src". That lets the callers below
  // reach refresh_inline_svg, which drops the old body.
  return live != nullptr && live->tag == TagKind::Svg && (live->svg || !live->attributes.contains("src"));
}

bool refresh_inline_svg(ViewDocument& document, NodeId id) {
  ViewNode* live = document.node(id);
  if (live == nullptr || live->tag != TagKind::Svg) return false;
  if (live->attributes.contains("src")) {
    live->svg.reset();
    return false;
  }
  std::string markup;
  markup.reserve(kInitialMarkupCapacity);
  write_svg_markup(document, id, markup);
  // The body is set before serialize_inline_svg runs, as that function reads and rewrites it in
  // place. With no custom property entry for the node, the markup stays as built from the tree and
  // the result is still true.
  live->svg = InlineSvgBody{std::move(markup)};
  if (const css::SharedBox<CustomPropertyMap>& custom = style_table(std::as_const(document)).custom_properties(id)) {
    // The map is copied out of the style table, so the values used while the document is being
    // modified do not depend on the table's entry. A node with such an entry must also have a
    // computed style, which is dereferenced here without a test.
    const CustomPropertyMap custom_properties = *custom;
    serialize_inline_svg(document, id, live->computed_style->color, custom_properties);
  }
  return true;
}

void refresh_inline_svgs_in_subtree(ViewDocument& document, NodeId id) {
  // A refresh rewrites only the svg's own markup, never a children list the walk reads.
  document.visit_live_subtree(id, false, [&document](NodeId current, const ViewNode&) {
    // The order of visits does not matter for nested svgs: each one's markup is built from the
    // tree, not from the bodies of the svgs inside it.
    if (is_inline_svg(document, current)) refresh_inline_svg(document, current);
  });
}

void refresh_enclosing_inline_svg(ViewDocument& document, NodeId id) {
  if (is_inline_svg(document, id)) {
    refresh_inline_svg(document, id);
    return;
  }
  for (NodeId ancestor : document.ancestors(id)) {
    if (is_inline_svg(document, ancestor)) {
      refresh_inline_svg(document, ancestor);
      return;
    }
  }
}

void write_svg_markup(const ViewDocument& document, NodeId id, std::string& out) {
  // An explicit stack of pending nodes and pending closing tags: scripts can nest deeper than the call stack.
  struct Step {
    NodeId id;
    bool closes;
  };
  std::vector<Step> work{{id, false}};
  while (!work.empty()) {
    const Step step = work.back();
    work.pop_back();
    const std::optional<ViewDocument::NodeParts> parts = document.node_parts(step.id);
    // Ids without node parts are skipped, so a stale child id leaves no trace in the markup.
    if (!parts) continue;
    if (step.closes) {
      out += "</";
      out += parts->tag.as_str();
      out += '>';
      continue;
    }
    if (parts->kind.is_text()) {
      append_escaped_text(out, parts->kind.text);
      continue;
    }
    if (!parts->kind.is_element()) continue;
    out += '<';
    out += parts->tag.as_str();
    // The text is parsed on its own, where elements without the SVG namespace would not be taken
    // for SVG. An xmlns written in the page is kept, not doubled.
    if (parts->tag == TagKind::Svg && !parts->attributes.contains("xmlns")) {
      out += " xmlns=\"";
      out += kSvgNamespaceUri;
      out += '"';
    }
    for (const AttributeMap::Entry* entry : markup_attributes(parts->attributes)) {
      out += ' ';
      out += entry->first;
      out += "=\"";
      append_escaped_attribute_value(out, entry->second);
      out += '"';
    }
    // An element without children is closed at once and must not leave a closing step on the
    // stack.
    if (parts->children.empty()) {
      out += "/>";
      continue;
    }
    out += '>';
    // The stack hands back the last entry first, so the closing step goes in before the children
    // and the children go in reversed. For a "g" with children a and b the pushes are close, b, a,
    // and the output order is a, b, close.
    work.push_back({step.id, true});
    for (auto child = parts->children.rbegin(); child != parts->children.rend(); ++child) {
      work.push_back({*child, false});
    }
  }
}

void serialize_inline_svg(ViewDocument& document, NodeId id, css::Color color,
                          const CustomPropertyMap& custom_properties) {
  const ViewNode* live = document.node(id);
  if (live == nullptr || !live->svg) return;
  // All edits are made on a copy, which replaces the stored markup once at the end.
  std::string markup = live->svg->markup;

  const bool color_work = markup.find("currentColor") != std::string::npos ||
                          markup.find("currentcolor") != std::string::npos ||
                          markup.find("var(") != std::string::npos;
  const std::optional<std::string>& family = live->computed_style->font.family;
  const float size = live->computed_style->font.size;
  // A "serif" family and a size within 0.01 of 16 need no attribute, and a value the root declares
  // itself wins over the inherited one.
  const bool family_work = family.has_value() && !equals_ignoring_ascii_case(trim_white_space(*family), "serif") &&
                           !svg_root_declares(markup, "font-family");
  const bool size_differs = std::abs(size - 16.0f) > 0.01f;
  const bool size_work = size_differs && !svg_root_declares(markup, "font-size");
  if (!color_work && !family_work && !size_work) return;

  if (color_work) {
    const std::string color_text = svg_color_text(color);
    replace_all(markup, "currentColor", color_text);
    replace_all(markup, "currentcolor", color_text);
    // Tested again because `color_work` may be true for currentColor alone.
    if (markup.find("var(") != std::string::npos) resolve_color_attributes(markup, custom_properties);
  }

  // The tag is located after the colour replacements, since those change lengths and would make
  // earlier offsets wrong.
  const std::size_t open = markup.find("<svg");
  const std::size_t close = open == std::string::npos ? std::string::npos : markup.find('>', open);
  if (close != std::string::npos) {
    const std::string_view tag_text = std::string_view(markup).substr(open, close - open);
    std::string insertion;
    if (family_work && !root_tag_declares(tag_text, "font-family")) {
      insertion += " font-family=\"";
      append_escaped_attribute_value(insertion, *family);
      insertion += '"';
    }
    // Tests `size_differs` and the tag again, because colour or family work alone also leads here
    // and the root may declare its own size.
    if (size_differs && !root_tag_declares(tag_text, "font-size")) {
      insertion += " font-size=\"";
      insertion += svg_font_size_text(size);
      insertion += '"';
    }
    if (!insertion.empty()) {
      // A self-closed root keeps its "/" last.
      std::size_t at = close;
      // Steps back over white space to find a closing slash. In `<svg/>` the new text goes in
      // before the "/", giving `<svg font-size="20"/>`; in `<svg>` it goes in before the ">".
      std::size_t last = close;
      while (last > open && is_ascii_white_space(markup[last - 1])) --last;
      if (last > open && markup[last - 1] == '/') at = last - 1;
      markup.insert(at, insertion);
    }
  }

  if (ViewNode* still_live = document.node(id); still_live != nullptr && still_live->svg) {
    still_live->svg->markup = std::move(markup);
  }
}

}  // namespace morva::web
