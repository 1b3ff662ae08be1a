/*
 * Turns live DOM nodes into flat view records and diff operations. export_dynamic_subtree walks a
 * subtree and calls export_view_node for each node, which merges attributes, styles from the
 * context and the computed style into one record. The kind comes from element_view_kind, which
 * exported_view_kind also uses, so a caller asking for the kind alone gets the same answer as the
 * record. Records refer to each other by id text and are never nested.
 */
#include "morva-web/dom/dynamic_export.h"

#include <array>
#include <utility>

#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using ir::ViewNodeKind;

// SVG content elements: drawn from their svg's markup, never laid out as children of their own.
constexpr std::array<std::string_view, 19> kSvgShapeTags = {
    "g",       "use",     "path",    "rect",     "line",     "defs",         "mask",
    "stop",    "text",    "tspan",   "circle",   "ellipse",  "polygon",      "polyline",
    "pattern", "clippath", "foreignobject", "lineargradient", "radialgradient"};

// The match is exact and the table is lower-case, so "clipPath" would not be found.
bool is_svg_shape(std::string_view tag) {
  for (std::string_view shape : kSvgShapeTags) {
    if (tag == shape) return true;
  }
  return false;
}

std::string id_text(NodeId id) { return std::to_string(id); }

// The kind of an element, and whether its record keeps its children.
std::pair<ViewNodeKind, bool> element_view_kind(const ViewNode& node,
                                                std::unordered_map<std::string, ir::AttrValue>& attrs) {
  const std::string_view tag = node.tag.as_str();
  if (tag == "img" || tag == "svg") return {ViewNodeKind::Image, false};
  if (tag == "input") return {input_view_kind(node, attrs), false};
  if (tag == "textarea") return {ViewNodeKind::TextArea, false};
  if (tag == "select") return {ViewNodeKind::Select, false};
  if (tag == "meter" || tag == "progress") return {ViewNodeKind::Box, false};
  // A shape is still a FlexContainer, but its record lists no children.
  return {ViewNodeKind::FlexContainer, !is_svg_shape(tag)};
}

}  // namespace

ViewNodeKind input_view_kind(const ViewNode& node, std::unordered_map<std::string, ir::AttrValue>& attrs) {
  // Copied before the type is examined, so an input without a type carries them too.
  for (std::string_view name : {"placeholder", "value", "disabled", "checked"}) {
    if (const std::string* value = node.attributes.find(name)) attrs.insert_or_assign(std::string(name), *value);
  }
  const std::string* type = node.attributes.find("type");
  if (type == nullptr) return ViewNodeKind::InputBox;
  const std::string lowered = ascii_lowercase(*type);
  // The lowered type is kept even when no kind below matches: "Email" gives an InputBox with
  // input_type "email".
  attrs.insert_or_assign("input_type", lowered);
  if (lowered == "file") return ViewNodeKind::FileInput;
  if (lowered == "date") return ViewNodeKind::DatePicker;
  if (lowered == "radio") return ViewNodeKind::Radio;
  if (lowered == "checkbox") return ViewNodeKind::Checkbox;
  if (lowered == "submit" || lowered == "button" || lowered == "reset") return ViewNodeKind::Button;
  return ViewNodeKind::InputBox;
}

std::pair<ViewNodeKind, bool> exported_view_kind(const ViewNode& node) {
  if (node.kind.is_text() || node.kind.is_comment()) return {ViewNodeKind::Text, false};
  // A scratch map: the attributes gathered on the way to the kind are thrown away.
  std::unordered_map<std::string, ir::AttrValue> attrs;
  return element_view_kind(node, attrs);
}

std::string svg_data_url(std::string_view markup) {
  std::string url = "data:image/svg+xml,";
  url.reserve(url.size() + markup.size());
  for (const char c : markup) {
    switch (c) {
      // The percent sign must be encoded as well, or a "%23" already in the markup would decode to
      // "#"; it becomes "%2523" instead. A bare "#" would start the URL's fragment and cut the
      // image short.
      case '%': url += "%25"; break;
      case '#': url += "%23"; break;
      case '{': url += "%7B"; break;
      case '}': url += "%7D"; break;
      default: url += c;
    }
  }
  return url;
}

ir::IrViewNode ViewDocument::export_view_node(const ViewNode& node, NodeId id,
                                              const DynamicExportContext& context) const {
  ir::IrViewNode record;
  record.id = id_text(id);

  auto& props = record.server_props;
  props.insert_or_assign("__morva_dynamic_dom", "1");
  props.insert_or_assign("html_tag", std::string(node.tag.as_str()));
  // The id and class appear twice, here under prefixed names and again under their own names in
  // the attribute loop.
  if (const std::string* value = node.attributes.find("id")) props.insert_or_assign("html_id", *value);
  if (const std::string* value = node.attributes.find("class")) props.insert_or_assign("html_class", *value);
  for (const auto& [name, value] : node.attributes) props.insert_or_assign(name, value);
  if (auto styles = context.inline_styles.find(id); styles != context.inline_styles.end()) {
    for (const auto& [name, value] : styles->second) {
      // Blank inline values are left out, while class values are copied as they are. The prefixes
      // let both survive for one property, as "style:color" and "class_style:color".
      if (!is_blank(value)) props.insert_or_assign("style:" + name, value);
    }
  }
  if (auto styles = context.class_styles.find(id); styles != context.class_styles.end()) {
    for (const auto& [name, value] : styles->second) props.insert_or_assign("class_style:" + name, value);
  }

  bool keeps_children = false;
  if (node.kind.is_text()) {
    record.kind = ViewNodeKind::Text;
    record.attrs.insert_or_assign("text", node.kind.text);
  } else if (node.kind.is_comment()) {
    // A comment shares the Text kind but has no "text" attribute, so its content is not exported.
    record.kind = ViewNodeKind::Text;
  } else {
    std::tie(record.kind, keeps_children) = element_view_kind(node, record.attrs);
    // This comes after the attribute loop, so the generated URL replaces any "src" attribute
    // written on the svg.
    if (node.tag == TagKind::Svg && node.svg) props.insert_or_assign("src", svg_data_url(node.svg->markup));
  }

  // A node without an entry and one with a null pointer both get the default style.
  const auto style = context.computed_styles.find(id);
  record.computed_style = style != context.computed_styles.end() && style->second != nullptr
                              ? *style->second
                              : css::ComputedStyle::default_value();
  if (keeps_children) {
    record.children.reserve(node.children.size());
    for (NodeId child : node.children) record.children.push_back(id_text(child));
  }
  return record;
}

void ViewDocument::export_dynamic_subtree(NodeId id, const DynamicExportContext& context,
                                          std::vector<ir::IrDiffOp>& out) const {
  // Pre-order for the nodes, and an element's children operation after its descendants': an explicit stack of
  // pending nodes and pending children operations, since scripts can nest deeper than the call stack.
  struct Step {
    NodeId id;
    bool children_operation;
  };
  // For element 1 with element children 2 and 3 the output is: add 1, add 2, children of 2, add 3,
  // children of 3, children of 1. A parent's children operation thus names nodes that were added
  // before it.
  std::vector<Step> work{{id, false}};
  while (!work.empty()) {
    const Step step = work.back();
    work.pop_back();
    const ViewNode* live = node(step.id);
    // An id without a live node is skipped, so an unknown starting id yields no operations.
    if (live == nullptr) continue;
    if (step.children_operation) {
      ir::IrDiffOp::ParentChildren children{.parent = id_text(step.id)};
      children.children.reserve(live->children.size());
      for (NodeId child : live->children) children.children.push_back(id_text(child));
      out.push_back(ir::IrDiffOp{std::move(children)});
      continue;
    }
    out.push_back(ir::IrDiffOp{ir::IrDiffOp::AddNodes{{export_view_node(*live, step.id, context)}}});
    // Pushed before the children, so it is popped only after all their subtrees are done. Elements
    // get this operation even when they have no children; text and comment nodes never do.
    if (live->kind.is_element()) work.push_back({step.id, true});
    // Pushed in reverse because the stack pops the last one first, which restores document order.
    for (auto child = live->children.rbegin(); child != live->children.rend(); ++child) {
      work.push_back({*child, false});
    }
  }
}

}  // namespace morva::web
