// The kinds layout and painting branch on: an input's control kind from its type attribute, the replaced kind
// of a tag, and a node told apart by both, so that no stage compares tag names as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-web/dom/element_tag.h"

namespace morva::web {

// The kind of an `input` element, from its type attribute.
enum class ControlKind : std::uint8_t { Button, Checkbox, Color, DateTime, File, Hidden, Radio, Range, Text };

// The control kind of an input's type text, trimmed of white space and ASCII lower-cased: "button", "submit" and
// "reset" are Button, "date" DateTime, "checkbox", "color", "file", "hidden", "radio" and "range" their own
// kinds; anything else, the empty text and a missing type are Text.
[[nodiscard]] ControlKind control_kind(std::optional<std::string_view> type);

// Whether the tag is one of the form controls that keep a control state and paint as widgets: input, textarea,
// select and button.
[[nodiscard]] constexpr bool is_form_control(TagKind tag) {
  return tag == TagKind::Input || tag == TagKind::Textarea || tag == TagKind::Select || tag == TagKind::Button;
}

// The elements whose content comes from outside the document tree.
enum class ReplacedKind : std::uint8_t { Img, Svg, Canvas, Video, Audio, Iframe, Object, Embed };

// The replaced kind of a tag; none for any other tag.
[[nodiscard]] std::optional<ReplacedKind> replaced_kind(TagKind tag);

// A node as layout tells nodes apart: a text or comment node, or an element by its tag and, for an input, by
// its control kind.
struct ElementKind {
  enum class Node : std::uint8_t { Element, Text, Comment };

  Node node = Node::Element;
  TagKind tag = TagKind::Div;               // Unknown for text and comment nodes
  ControlKind control = ControlKind::Text;  // an input's kind; Text for every other node

  [[nodiscard]] static constexpr ElementKind text() { return {Node::Text, TagKind::Unknown}; }
  [[nodiscard]] static constexpr ElementKind comment() { return {Node::Comment, TagKind::Unknown}; }
  [[nodiscard]] static constexpr ElementKind element(TagKind tag) { return {Node::Element, tag}; }
  [[nodiscard]] static constexpr ElementKind input(ControlKind control) {
    return {Node::Element, TagKind::Input, control};
  }

  [[nodiscard]] constexpr bool is_element() const { return node == Node::Element; }
  [[nodiscard]] constexpr bool is_text() const { return node == Node::Text; }
  [[nodiscard]] constexpr bool is_comment() const { return node == Node::Comment; }
  // An element with tag `kind`.
  [[nodiscard]] constexpr bool is(TagKind kind) const { return is_element() && tag == kind; }
  // An input of control kind `kind`.
  [[nodiscard]] constexpr bool is_input(ControlKind kind) const { return is(TagKind::Input) && control == kind; }
  // The control kind of an input; none for every other node.
  [[nodiscard]] constexpr std::optional<ControlKind> input_kind() const {
    return is(TagKind::Input) ? std::optional<ControlKind>(control) : std::nullopt;
  }
  // The replaced kind of an element; none for every other node.
  [[nodiscard]] std::optional<ReplacedKind> replaced() const {
    return is_element() ? replaced_kind(tag) : std::nullopt;
  }
  // An image, a canvas, a media element, a frame or an embed: what it holds is never shown (an object shows its
  // content when it has nothing to show itself, an svg is drawn from its children).
  [[nodiscard]] bool hides_its_content() const {
    const std::optional<ReplacedKind> kind = replaced();
    return kind && *kind != ReplacedKind::Object && *kind != ReplacedKind::Svg;
  }

  friend constexpr bool operator==(const ElementKind&, const ElementKind&) = default;
};

}  // namespace morva::web
