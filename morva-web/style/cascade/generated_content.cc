/*
 * Turns the rules of ::before, ::after and ::marker into text nodes or a marker style. For the
 * first two, the matching declarations are resolved over the element's style, the `content` items
 * become pieces, the pieces become node texts, and the texts are laid onto the nodes left by the
 * previous run, so restyling keeps node ids where it can. The marker shares the resolving steps
 * but changes no node and returns its style and text. The element's own style and custom
 * properties must be computed first, since the pseudo-element is resolved against them.
 */
#include "morva-web/style/cascade/generated_content.h"

#include <algorithm>

#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/cascade.h"
#include "morva-web/style/cascade/resolve.h"
#include "morva-web/style/cascade/rule_matching.h"

namespace morva::web {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Copies names and values, so the pairs stay good while the document is changed afterwards. A
// missing node gives an empty list.
Attributes attribute_pairs(const ViewDocElement& element) {
  Attributes out;
  if (const ViewNode* node = element.doc.get().node(element.node_id)) {
    for (const auto& [name, value] : node->attributes) out.emplace_back(name, value);
  }
  return out;
}

Attributes attribute_pairs(const DomElement& element) {
  Attributes out;
  const ParsedNode node = element.inner.node;
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    const ParsedAttribute attribute = node.attribute(i);
    out.emplace_back(std::string(attribute.name), std::string(attribute.value));
  }
  return out;
}

// The pseudo-element's style: its rules cascaded and resolved over the element's style, as a span.
template <class Element>
std::optional<ResolvedStyle> pseudo_style(const Element& element, css::PseudoElement pseudo,
                                          const css::ComputedStyle& style, const CustomPropertyMap& custom,
                                          const StyleSheet& sheet, Viewport viewport) {
  const std::vector<MatchedDeclaration> matched = declarations_for_pseudo(sheet, element, pseudo);
  // Without a matching declaration there is no pseudo-element at all, which differs from one that
  // has a default style.
  if (matched.empty()) return std::nullopt;
  return resolve(cascade(matched), &style, &custom, viewport, ElementTag(TagKind::Span), nullptr, *sheet.registry);
}

// Every value but `Before` gives "after", so callers must pass only these two.
std::string_view pseudo_name(css::PseudoElement pseudo) {
  return pseudo == css::PseudoElement::Before ? "before" : "after";
}

// Unlinks the id before erasing the node, so the child list does not name a node that is gone;
// selector matching stops the program on such an id.
void remove_child(ViewDocument& document, NodeId parent, NodeId child) {
  if (ViewNode* node = document.node(parent)) std::erase(node->children, child);
  document.erase_live_node(child);
}

template <class Element>
std::vector<NodeId> generate(const Element& element, NodeId element_id, css::PseudoElement pseudo,
                             const css::ComputedStyle& style, const CustomPropertyMap& custom,
                             const StyleSheet& sheet, Viewport viewport, ViewDocument& document) {
  const std::string_view name = pseudo_name(pseudo);
  // Stays empty when there are no rules, the display is none, or the content yields no pieces. The
  // steps below then remove every node of the last run. A non-empty list implies that `resolved`
  // holds a style.
  std::vector<std::string> texts;
  std::optional<ResolvedStyle> resolved = pseudo_style(element, pseudo, style, custom, sheet, viewport);
  if (resolved && resolved->style.display != css::Display::None &&
      resolved->style.content.kind == css::ContentValue::Kind::Items && !resolved->style.content.items.empty()) {
    const std::vector<GeneratedPiece> pieces =
        resolve_generated_content(resolved->style.content.items, attribute_pairs(element));
    // The check is needed because `generated_node_texts` returns one empty text even for no
    // pieces. An empty content string does give a piece, and so keeps its one empty node.
    if (!pieces.empty()) texts = generated_node_texts(pieces);
  }

  // Reuse the nodes of the last run in order; drop the surplus, create what is missing.
  const std::vector<NodeId> existing = generated_children(document, element_id, name);
  std::vector<NodeId> ids;
  // With old nodes 8 and 9 and one text, 8 is rewritten and 9 removed; with old node 8 and three
  // texts, 8 is rewritten and two nodes are created.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i < existing.size()) {
      // Needs no null check, since `generated_children` lists only ids whose node it has found.
      ViewNode& node = *document.node(existing[i]);
      node.kind = NodeKind::text_node(std::move(texts[i]));
      node.computed_style = resolved->style;
      ids.push_back(existing[i]);
    } else {
      ids.push_back(document.create_synthetic_text_node(std::move(texts[i]), resolved->style, name));
    }
  }
  for (std::size_t i = ids.size(); i < existing.size(); ++i) remove_child(document, element_id, existing[i]);
  if (ViewNode* parent = document.node(element_id)) {
    // Takes the kept nodes out of the child list before they are put back, or they would be listed
    // twice. This also restores their place: children 20, 9, 21 with 9 as the ::after node become
    // 20, 21 and then 20, 21, 9.
    std::erase_if(parent->children, [&](NodeId id) { return std::ranges::find(ids, id) != ids.end(); });
  }
  if (pseudo == css::PseudoElement::Before) {
    document.prepend_children(element_id, ids);
  } else {
    document.append_children(element_id, ids);
  }
  return ids;
}

template <class Element>
std::optional<MarkerStyle> marker(const Element& element, const css::ComputedStyle& style,
                                  const CustomPropertyMap& custom, const StyleSheet& sheet, Viewport viewport) {
  std::optional<ResolvedStyle> resolved =
      pseudo_style(element, css::PseudoElement::Marker, style, custom, sheet, viewport);
  if (!resolved) return std::nullopt;
  // The style is moved out here, so the code below must read `out.style` and no longer `resolved`.
  MarkerStyle out{std::move(resolved->style), std::nullopt};
  // The text is set only for a list of items, even if it comes out empty. Its absence therefore
  // means that the rules gave no content of their own, not that the content is blank.
  if (out.style.content.kind == css::ContentValue::Kind::Items) {
    std::string text;
    for (const GeneratedPiece& piece : resolve_generated_content(out.style.content.items, {})) {
      // Image pieces add nothing to a marker's text.
      if (piece.kind == GeneratedPiece::Kind::Text) text += piece.text;
    }
    out.text = std::move(text);
  }
  return out;
}

}  // namespace

std::vector<GeneratedPiece> resolve_generated_content(const std::vector<css::ContentItem>& items,
                                                      const Attributes& attributes) {
  using Kind = css::ContentItem::Kind;
  std::vector<GeneratedPiece> pieces;
  for (const css::ContentItem& item : items) {
    switch (item.kind) {
      case Kind::String:
        pieces.push_back({GeneratedPiece::Kind::Text, item.text});
        break;
      case Kind::Attr: {
        const auto found = std::ranges::find_if(attributes, [&](const auto& a) { return a.first == item.text; });
        // A missing attribute still adds an empty text piece, so the pseudo-element keeps its
        // node.
        pieces.push_back({GeneratedPiece::Kind::Text, found == attributes.end() ? std::string() : found->second});
        break;
      }
      case Kind::Url:
        pieces.push_back({GeneratedPiece::Kind::Image, item.text});
        break;
      case Kind::OpenQuote:
        // The marks are fixed, so nested quotes get the same pair as outer ones.
        pieces.push_back({GeneratedPiece::Kind::Text, "\u201C"});
        break;
      case Kind::CloseQuote:
        pieces.push_back({GeneratedPiece::Kind::Text, "\u201D"});
        break;
      // Other kinds add no piece; a list made up only of them leaves `pieces` empty, and
      // `generate` then makes no node.
      default:
        break;
    }
  }
  return pieces;
}

// Joins neighbouring texts and gives each image a node of its own: "a", "b", an image and "c"
// become "ab", "" and "c".
std::vector<std::string> generated_node_texts(const std::vector<GeneratedPiece>& pieces) {
  std::vector<std::string> texts;
  std::string buffer;
  for (const GeneratedPiece& piece : pieces) {
    if (piece.kind == GeneratedPiece::Kind::Text) {
      buffer += piece.text;
      continue;
    }
    // The exchange leaves the buffer empty for the text after the image. An empty buffer is not
    // pushed, so a leading image gets no blank node before it.
    if (!buffer.empty()) texts.push_back(std::exchange(buffer, {}));
    texts.emplace_back();  // the image's own node; its URL is not kept
  }
  // An empty remainder is pushed only when nothing else was, so the result holds at least one
  // text, while a trailing image gets no blank node after it.
  if (!buffer.empty() || texts.empty()) texts.push_back(std::move(buffer));
  return texts;
}

// Creates new nodes on each call and reuses none. They are not linked to a parent here; the caller
// has to place the returned ids.
std::vector<NodeId> create_generated_content_nodes(const std::vector<GeneratedPiece>& pieces,
                                                   const css::ComputedStyle& style, std::string_view pseudo_name,
                                                   ViewDocument& document) {
  std::vector<NodeId> ids;
  for (std::string& text : generated_node_texts(pieces)) {
    ids.push_back(document.create_synthetic_text_node(std::move(text), style, pseudo_name));
  }
  return ids;
}

// Both tests count: an element that happens to carry the attribute is not a generated node.
bool is_generated_node(const ViewNode& node) {
  return node.kind.is_text() && node.attributes.contains(kSyntheticPseudoAttribute);
}

// Keeps child order, which `generate` relies on when it matches old nodes to new texts by
// position. Ids without a node are skipped.
std::vector<NodeId> generated_children(const ViewDocument& document, NodeId element, std::string_view pseudo_name) {
  std::vector<NodeId> out;
  const ViewNode* parent = document.node(element);
  if (parent == nullptr) return out;
  for (const NodeId child : parent->children) {
    const ViewNode* node = document.node(child);
    if (node != nullptr && node->kind.is_text() && node->attributes.get(kSyntheticPseudoAttribute) == pseudo_name) {
      out.push_back(child);
    }
  }
  return out;
}

// The handle may look at the very document being changed, so `generate` finishes matching and
// copying attributes before it touches the first node.
std::vector<NodeId> generate_pseudo_elements(const ViewDocElement& element, css::PseudoElement pseudo,
                                             const css::ComputedStyle& style, const CustomPropertyMap& custom,
                                             const StyleSheet& sheet, Viewport viewport, ViewDocument& document) {
  return generate(element, element.node_id, pseudo, style, custom, sheet, viewport, document);
}

// Selectors and attributes are read from the parse, while nodes change under `element_id` in
// `document`, so both must stand for the same element.
std::vector<NodeId> generate_pseudo_elements(const DomElement& element, NodeId element_id, css::PseudoElement pseudo,
                                             const css::ComputedStyle& style, const CustomPropertyMap& custom,
                                             const StyleSheet& sheet, Viewport viewport, ViewDocument& document) {
  return generate(element, element_id, pseudo, style, custom, sheet, viewport, document);
}

std::optional<MarkerStyle> resolve_marker_style(const ViewDocElement& element, const css::ComputedStyle& style,
                                                const CustomPropertyMap& custom, const StyleSheet& sheet,
                                                Viewport viewport) {
  return marker(element, style, custom, sheet, viewport);
}

std::optional<MarkerStyle> resolve_marker_style(const DomElement& element, const css::ComputedStyle& style,
                                                const CustomPropertyMap& custom, const StyleSheet& sheet,
                                                Viewport viewport) {
  return marker(element, style, custom, sheet, viewport);
}

}  // namespace morva::web
