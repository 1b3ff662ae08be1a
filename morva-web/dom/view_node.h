// The records of the live document's nodes: `ViewNode` for nodes in the live node map, `DetachedViewNode` for
// the light records of the detached arena.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-css/shared_style.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_data.h"
#include "morva-web/dom/element_tag.h"
#include "morva-web/dom/node_id.h"
#include "morva-web/dom/optional_string.h"
#include "morva-web/util/boxed.h"
#include "morva-web/util/named_enum.h"

namespace morva::web {

class ViewDocument;

// Element, or text or comment carrying its text.
struct NodeKind {
  enum class Type : std::uint8_t { Element, Text, Comment };

  Type type = Type::Element;
  std::string text;  // empty for elements

  [[nodiscard]] static NodeKind element() { return {Type::Element, {}}; }
  [[nodiscard]] static NodeKind text_node(std::string text) { return {Type::Text, std::move(text)}; }
  [[nodiscard]] static NodeKind comment(std::string text) { return {Type::Comment, std::move(text)}; }

  [[nodiscard]] bool is_element() const { return type == Type::Element; }
  [[nodiscard]] bool is_text() const { return type == Type::Text; }
  [[nodiscard]] bool is_comment() const { return type == Type::Comment; }

  friend bool operator==(const NodeKind&, const NodeKind&) = default;
};

// The content of an inline frame: a document of its own, or a frame that runs live.
struct IframeDocument {
  struct Static {
    std::shared_ptr<ViewDocument> document;
    friend bool operator==(const Static&, const Static&) = default;
  };
  struct Live {
    friend bool operator==(Live, Live) = default;
  };
  std::variant<Static, Live> value = Live{};

  friend bool operator==(const IframeDocument&, const IframeDocument&) = default;
};

// What the window runner fetched for an iframe's `src`: the document's HTML, its style sheets as a JSON object
// (a link's href to CSS text) and the documents of iframes nested in it as a JSON object (a nested iframe's
// src to {"html", "stylesheets"}). Kept beside the attributes, never in them, so that the page cannot read
// another origin's content through getAttribute, innerHTML or selectors.
struct FetchedFrameSource {
  std::optional<std::string> html;
  std::optional<std::string> stylesheets;
  std::optional<std::string> frames;
  // The src the document was fetched for; a later src makes it stale.
  std::optional<std::string> fetched_for;

  friend bool operator==(const FetchedFrameSource&, const FetchedFrameSource&) = default;
};

// A node of the live node map. What layout and paint leave for it lives in their tables, by node id.
struct ViewNode {
  // A node with no parent, no children, no attributes, no bodies and no element data, and the default computed
  // style.
  ViewNode(NodeId id, NodeKind kind, ElementTag tag)
      : node_id(id), kind(std::move(kind)), tag(std::move(tag)) {}

  NodeId node_id;
  NodeKind kind;
  ElementTag tag;
  AttributeMap attributes;
  std::vector<NodeId> children;
  std::optional<NodeId> parent;
  OptionalString data_node_id;
  // Shared with every node whose record is equal where the cascade could tell (copy on write).
  css::SharedStyle computed_style;
  Boxed<IframeDocument> iframe_document;
  Boxed<FetchedFrameSource> fetched_frame;
  Boxed<ScriptBody> script;
  Boxed<StyleSheetBody> style;
  Boxed<InlineSvgBody> svg;
  // Shared with every element whose tag and attributes derive the same data (copy on write).
  css::SharedBox<ElementData> element_data;
};

// A node of the detached arena: no style, geometry or paint data, and no parent link (its detached parent is
// the detached node whose `children` lists it).
struct DetachedViewNode {
  NodeId node_id = 0;
  NodeKind kind;
  ElementTag tag;
  AttributeMap attributes;
  std::optional<std::string> text_content;
  std::vector<NodeId> children;
  OptionalString data_node_id;
  Boxed<ScriptBody> script;
  Boxed<StyleSheetBody> style;
  Boxed<InlineSvgBody> svg;
  css::SharedBox<ElementData> element_data;
};

}  // namespace morva::web
