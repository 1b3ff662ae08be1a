// The document reads behind the DOM bridge: childNodes and parentNode, contains, innerHTML and outerHTML, and
// the CSSOM's views of style sheets.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/html/markup_escape.h"
#include "morva-web/util/declaration_split.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Elements that HTML's fragment serialisation writes with no end tag (they can hold no children).
constexpr std::array<std::string_view, 18> kVoidElements = {
    "area", "base", "basefont", "bgsound", "br",    "col",   "embed", "frame", "hr",
    "img",  "input", "keygen",  "link",    "meta",  "param", "source", "track", "wbr"};

// Elements whose text children HTML's fragment serialisation writes unescaped: their content is raw text
// (noscript's too, as scripting is on).
constexpr std::array<std::string_view, 8> kRawTextElements = {"style",   "script",   "xmp",       "iframe",
                                                              "noembed", "noframes", "plaintext", "noscript"};

// Attributes that only the editor's drag-and-drop and popover machinery set; they never reach markup.
constexpr std::array<std::string_view, 5> kUnserializedAttributes = {
    "popover", "aria-pressed", "aria-grabbing", "data-dnd-dragging", "data-dnd-placeholder"};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// The style attribute as the editor writes it back: each declaration as "name: value;", joined by spaces,
// with the drag-and-drop bookkeeping properties ("--dnd-*") dropped. Empty when nothing is left.
std::string normalized_style_attribute(std::string_view value) {
  std::string out;
  for (const std::string_view piece : parse_declaration_block(value)) {
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trim_ascii_white_space(piece.substr(0, colon));
    if (name.empty() || name.starts_with("--dnd-")) continue;
    if (!out.empty()) out.push_back(' ');
    out += name;
    out += ": ";
    out += trim_ascii_white_space(piece.substr(colon + 1));
    out.push_back(';');
  }
  return out;
}

// The attributes go out in the element's own order: as the parser met them, then as scripts added them.
void append_start_tag(std::string& out, std::string_view name, const AttributeMap& attributes) {
  out.push_back('<');
  out += name;
  for (const auto& [attribute, raw_value] : attributes) {
    if (is_one_of(attribute, kUnserializedAttributes)) continue;
    std::string style;
    std::string_view value = raw_value;
    if (base::equals_ignoring_ascii_case(attribute, "style")) {
      style = normalized_style_attribute(raw_value);
      if (style.empty()) continue;
      value = style;
    }
    out.push_back(' ');
    out += attribute;
    out += "=\"";
    append_html_escaped_attribute_value(out, value);
    out.push_back('"');
  }
  out.push_back('>');
}

}  // namespace

std::vector<NodeId> ViewDocument::children(NodeId id) const {
  const std::optional<NodeParts> parts = node_parts(id);
  if (!parts) return {};
  std::vector<NodeId> children;
  children.reserve(parts->children.size());
  for (const NodeId child : parts->children) {
    if (!is_generated_content(child)) children.push_back(child);
  }
  return children;
}

bool ViewDocument::is_generated_content(NodeId id) const {
  const ViewNode* live = node(id);
  const DetachedViewNode* held = live == nullptr ? detached_node(id) : nullptr;
  if (live != nullptr) return live->kind.is_text() && live->attributes.contains(kGeneratedContentAttribute);
  return held != nullptr && held->kind.is_text() && held->attributes.contains(kGeneratedContentAttribute);
}

std::optional<NodeId> ViewDocument::parent_of_any(NodeId id) const {
  if (std::optional<NodeId> live = parent(id)) return live;
  // Every node is listed by at most one detached children list, so the index finds the one parent a scan of
  // the arena would.
  return detached_parent(id);
}

bool ViewDocument::is_element(NodeId id) const {
  const std::optional<NodeParts> parts = node_parts(id);
  return parts && parts->kind.is_element();
}

bool ViewDocument::contains_descendant(NodeId ancestor, NodeId id) const {
  // Up from `id` rather than down from `ancestor`: as deep as the tree, not as large as the subtree, and nothing
  // allocated. A live node's parents are live and a detached node's detached, as the children lists are.
  for (std::optional<NodeId> at = id; at; at = parent_of_any(*at)) {
    if (*at == ancestor) return true;
  }
  return false;
}

void ViewDocument::serialize_html(NodeId id, std::string& out) const { serialize_nodes(std::span(&id, 1), false, out); }

void ViewDocument::serialize_inner_html(NodeId id, std::string& out) const {
  const std::optional<NodeParts> parts = node_parts(id);
  if (!parts) return;
  const std::string_view name = parts->tag.as_str();
  serialize_nodes(parts->children, parts->kind.is_element() && is_one_of(name, kRawTextElements), out);
}

void ViewDocument::serialize_nodes(std::span<const NodeId> ids, bool raw_text, std::string& out) const {
  // An explicit stack of nodes to open and end tags to write: scripts can nest deeper than the call stack.
  struct Step {
    NodeId node = 0;
    bool raw_text = false;  // a text child of a raw-text element
    std::string_view end_tag;
  };
  std::vector<Step> work;
  work.reserve(ids.size());
  for (auto node = ids.rbegin(); node != ids.rend(); ++node) work.push_back(Step{.node = *node, .raw_text = raw_text});
  while (!work.empty()) {
    const Step step = work.back();
    work.pop_back();
    if (!step.end_tag.empty()) {
      out += "</";
      out += step.end_tag;
      out.push_back('>');
      continue;
    }
    const std::optional<NodeParts> parts = node_parts(step.node);
    if (!parts || is_generated_content(step.node)) continue;
    if (parts->kind.is_text()) {
      if (step.raw_text) {
        out += parts->kind.text;
      } else {
        append_html_escaped_text(out, parts->kind.text);
      }
      continue;
    }
    if (parts->kind.is_comment()) {
      out += "<!--";
      out += parts->kind.text;
      out += "-->";
      continue;
    }
    const std::string_view name = parts->tag.as_str();
    const bool tagged = !name.empty() && !name.starts_with('#');
    if (tagged) {
      append_start_tag(out, name, parts->attributes);
      if (is_one_of(name, kVoidElements)) continue;
      work.push_back(Step{.end_tag = name});
    }
    const bool raw_text = tagged && is_one_of(name, kRawTextElements);
    for (auto child = parts->children.rbegin(); child != parts->children.rend(); ++child) {
      work.push_back(Step{.node = *child, .raw_text = raw_text});
    }
  }
}

std::optional<StyleSheetMetadata> ViewDocument::style_sheet_metadata(NodeId id) const {
  const StyleSheetBody* body = nullptr;
  const AttributeMap* attributes = nullptr;
  if (const ViewNode* live = node(id); live != nullptr && live->style) {
    body = live->style.get();
    attributes = &live->attributes;
  } else if (const DetachedViewNode* held = detached_node(id);
             held != nullptr && held->style && held->style->constructed) {
    body = held->style.get();
    attributes = &held->attributes;
  } else {
    return std::nullopt;
  }
  const auto body_or_attribute = [&](const std::optional<std::string>& field, std::string_view attribute) {
    return field ? field : owned(attributes->get(attribute));
  };
  StyleSheetMetadata metadata;
  metadata.href = body_or_attribute(body->href, "href");
  metadata.media = body_or_attribute(body->media, "media").value_or("");
  metadata.title = body_or_attribute(body->title, "title");
  metadata.type_attr = body_or_attribute(body->type_attr, "type").value_or("text/css");
  metadata.disabled = body->disabled || attributes->contains("disabled");
  metadata.constructed = body->constructed;
  return metadata;
}

std::optional<std::string> ViewDocument::style_sheet_text(NodeId id) const {
  const StyleSheetBody* body = style_sheet_body(id);
  if (body == nullptr) return std::nullopt;
  return body->body;
}

std::optional<std::vector<StyleSheetRule>> ViewDocument::style_sheet_rules(NodeId id) const {
  const StyleSheetBody* body = nullptr;
  if (const ViewNode* live = node(id)) {
    if (!is_enabled_style_sheet_node(*live)) return std::nullopt;
    body = live->style.get();
  } else if (const DetachedViewNode* held = detached_node(id);
             held != nullptr && held->style && !held->style->disabled && !held->attributes.contains("disabled")) {
    body = held->style.get();
  }
  if (body == nullptr) return std::nullopt;
  if (!body->rules.empty()) return body->rules;
  return parse_stylesheet_rules(body->body.value_or(""));
}

}  // namespace morva::web
