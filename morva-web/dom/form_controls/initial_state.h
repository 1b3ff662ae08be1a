// What markup says about form-related elements: the descriptor made for an element when the parser's node
// becomes live, and the seeding of its control state from that descriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morva-web/dom/attribute_map.h"
#include "morva-web/dom/element_tag.h"

namespace morva::web {

using NodeId = std::uint32_t;

class FormControlStates;
class ParsedNode;

// An attribute summary of an input, textarea, select, button, label, a, h1 to h6, title, meter or progress
// element. Texts are copies; an absent text was not given.
struct ElementDescriptor {
  struct Input {
    std::optional<std::string> input_type;
    std::optional<std::string> value;
    std::optional<std::string> placeholder;
    std::optional<std::string> label;  // filled once the document is built, from a label naming the input
    std::optional<std::string> name;
    bool disabled = false;
    bool readonly = false;
    bool checked = false;
    friend bool operator==(const Input&, const Input&) = default;
  };
  struct Button {
    std::optional<std::string> label;
    std::string button_type;  // "submit", "reset" or "button"
    bool disabled = false;
    friend bool operator==(const Button&, const Button&) = default;
  };
  struct Link {
    std::optional<std::string> href;
    std::optional<std::string> text;
    friend bool operator==(const Link&, const Link&) = default;
  };
  struct Heading {
    std::string text;
    std::uint8_t level = 1;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  struct Title {
    std::string text;
    friend bool operator==(const Title&, const Title&) = default;
  };
  struct Label {
    std::string text;
    std::optional<std::string> for_;
    friend bool operator==(const Label&, const Label&) = default;
  };
  struct TextArea {
    std::optional<std::string> value;
    std::optional<std::string> placeholder;
    std::optional<std::string> name;
    bool disabled = false;
    bool readonly = false;
    friend bool operator==(const TextArea&, const TextArea&) = default;
  };
  struct Select {
    std::optional<std::string> selected_value;
    std::optional<std::string> name;
    bool disabled = false;
    friend bool operator==(const Select&, const Select&) = default;
  };
  struct Bar {
    std::string kind;  // "meter" or "progress"
    std::optional<std::string> value;
    std::optional<float> min;
    std::optional<float> max;
    std::optional<float> low;
    std::optional<float> high;
    std::optional<float> optimum;
    friend bool operator==(const Bar&, const Bar&) = default;
  };

  std::variant<Input, Button, Link, Heading, Title, Label, TextArea, Select, Bar> value;

  friend bool operator==(const ElementDescriptor&, const ElementDescriptor&) = default;
};

// The descriptor of a parsed element, from its tag, its attribute map (names matched exactly) and the parsed
// node (for its text and its options); nothing for every other tag. No value is sanitised: a range's value
// stays as written, nothing is clamped.
[[nodiscard]] std::optional<ElementDescriptor> describe_element(const ElementTag& tag, const AttributeMap& attributes,
                                                                ParsedNode node);

// Seeds the state of control `id` from its descriptor: value and default value, checkedness, the disabled and
// readonly flags, and whether it is a single-line text control. A value or checkedness that a user or a
// script changed is kept.
void seed_form_control_state(FormControlStates& form_controls, NodeId id, const ElementDescriptor& descriptor);

// Every text node below `node`, at any depth, concatenated in document order.
[[nodiscard]] std::string parsed_descendant_text(ParsedNode node);

// The option elements in `node`'s subtree in document order, at any depth (inside optgroups or any other
// element); an element is an option when its local name names the option tag.
[[nodiscard]] std::vector<ParsedNode> collect_parsed_options(ParsedNode node);

}  // namespace morva::web
