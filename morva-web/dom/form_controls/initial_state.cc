/*
 * Turns parsed markup into a typed descriptor, and that descriptor into the live state of a form
 * control. `describe_element` picks the descriptor by tag and reads attributes and text;
 * `seed_form_control_state` then writes inputs, buttons, textareas and selects into the store and
 * ignores the other kinds. Seeding also works on a control that already has state: flags such as
 * `disabled` are overwritten, while a dirty value or checkedness stays. The tree walks use an
 * explicit stack, so deep nesting does not deepen the call stack.
 */
#include "morva-web/dom/form_controls/initial_state.h"

#include <algorithm>
#include <array>

#include "morva-base/utf8.h"
#include "morva-web/dom/form_controls/classification.h"
#include "morva-web/dom/form_controls/descriptors.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Gives the text without its outer white space, or nothing when only white space is left.
// `trimmed` is a view into the parameter, so the result has to be a copy.
std::optional<std::string> trimmed_unless_blank(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Taken by value so that the strings can be moved out. The descriptor's `size` has no counterpart
// here and is dropped.
ElementDescriptor::Input input_of(InputDescriptor attrs) {
  return {.input_type = std::move(attrs.type),
          .value = std::move(attrs.value),
          .placeholder = std::move(attrs.placeholder),
          .label = std::nullopt,
          .name = std::move(attrs.name),
          .disabled = attrs.disabled,
          .readonly = attrs.readonly,
          .checked = attrs.checked};
}

ElementDescriptor::Input describe_input(const AttributeMap& attributes) {
  const auto value = attributes.get("value");
  const auto name = attributes.get("name");
  // The flags go by presence, not by content: disabled="false" still disables the control.
  const bool disabled = attributes.contains("disabled");
  const bool readonly = attributes.contains("readonly");
  const bool checked = attributes.contains("checked");
  const auto type = attributes.get("type");
  // Normalised for the comparisons below, so " CheckBox " matches "checkbox". A missing type gives
  // an empty `kind`, which matches none of them and ends as a text input.
  const std::string kind = type ? ascii_lowercase(trim_white_space(*type)) : std::string();
  if (kind == "checkbox") return input_of(checkbox_descriptor(value, name, disabled, readonly, checked));
  if (kind == "radio") return input_of(radio_descriptor(value, name, disabled, readonly, checked));
  // Widgets that are neither checked nor typed into; of the date-like types only "date" is drawn as one.
  if (kind == "file" || kind == "range" || kind == "color" || kind == "date") {
    return input_of(simple_input_descriptor(kind, value, name, disabled, readonly));
  }
  // The type is passed as written because the builder trims and lower-cases it itself. Unknown
  // types come here too and keep their name.
  return input_of(text_input_descriptor(type, value, attributes.get("placeholder"), name, std::nullopt, disabled,
                                        readonly, checked));
}

// The option a select shows at first: the first marked "selected", else the first; its value attribute as
// written, else its direct text trimmed.
ElementDescriptor::Select describe_select(const AttributeMap& attributes, ParsedNode select) {
  ElementDescriptor::Select descriptor{.selected_value = std::nullopt,
                                       .name = owned(attributes.get("name")),
                                       .disabled = attributes.contains("disabled")};
  const std::vector<ParsedNode> options = collect_parsed_options(select);
  // Without options `selected_value` stays absent, so seeding sets no default value for the
  // select.
  if (options.empty()) return descriptor;
  // A single select keeps the last option marked selected, and without one shows its first option that is not
  // disabled (HTML's selectedness setting algorithm); a multiple select's value is its first selected option's.
  const bool multiple = attributes.contains("multiple");
  // When all options are disabled the first one is shown after all, which is why the empty case
  // had to return earlier.
  const auto enabled = std::ranges::find_if(options, [](const ParsedNode& o) { return !o.find_attribute("disabled"); });
  ParsedNode chosen = enabled != options.end() ? *enabled : options.front();
  // With options A (disabled), B and C and none marked, B stays chosen. With B and C both marked,
  // a single select runs on to C and a multiple one stops at B. A marked option wins even when it
  // is disabled.
  for (const ParsedNode& option : options) {
    if (!option.find_attribute("selected")) continue;
    chosen = option;
    if (multiple) break;
  }
  // Presence decides, so an empty value attribute gives an empty value and does not fall back to
  // the text.
  if (auto value = chosen.find_attribute("value")) {
    descriptor.selected_value = std::string(*value);
  } else {
    // The trimmed view points into a temporary string, so it is copied within the same statement.
    descriptor.selected_value = std::string(trim_white_space(parsed_text_content(chosen)));
  }
  return descriptor;
}

// Brings an input's state in line with its descriptor. `single_line` must be settled before
// `set_default_value` runs at the end, since that call strips line breaks only when the flag is
// already set.
void seed_input(FormControlState& state, const ElementDescriptor::Input& input) {
  const bool editable = text_entry_kind(input.input_type).has_value();
  state.text_control = editable;
  state.single_line = editable;
  // The state may hold text from before the control was single-line. Removing breaks shortens it,
  // so the offsets are clamped again: "a\nb" with the caret at 3 becomes "ab" with the caret at 2.
  if (editable) {
    strip_line_breaks(state.value);
    strip_line_breaks(state.default_value);
    state.selection_start = base::floor_char_boundary(state.value, state.selection_start);
    state.selection_end = base::floor_char_boundary(state.value, state.selection_end);
  }
  state.disabled = input.disabled;
  state.readonly = input.readonly;
  static constexpr std::array<std::string_view, 5> kWidgets = {"checkbox", "radio", "range", "color", "date"};
  // These types end as non-text controls whatever `text_entry_kind` answered; `single_line` keeps
  // that answer.
  if (input.input_type && std::ranges::find(kWidgets, *input.input_type) != kWidgets.end()) {
    state.text_control = false;
  }
  // A user's or script's choice outlives new markup, while `default_checked` follows the markup
  // regardless.
  if (!state.checked_dirty) state.checked = input.checked;
  state.default_checked = input.checked;
  // Without a value attribute `value_set` is left alone, so for a fresh control
  // `FormControlStates::value` returns nothing and the caller takes the value from the element.
  if (input.value) state.set_default_value(*input.value);
}

}  // namespace

// Builds the descriptor that fits the tag. The caller gets nothing for other tags, so an empty
// result is an ordinary outcome and not a failure.
std::optional<ElementDescriptor> describe_element(const ElementTag& tag, const AttributeMap& attributes,
                                                  ParsedNode node) {
  switch (tag.kind()) {
    case TagKind::H1:
    case TagKind::H2:
    case TagKind::H3:
    case TagKind::H4:
    case TagKind::H5:
    case TagKind::H6:
      // The level is the distance from H1 plus one, so H3 gives 2 + 1 = 3. This relies on the six
      // heading enumerators being consecutive and in order.
      return ElementDescriptor{ElementDescriptor::Heading{
          .text = parsed_text_content(node),
          .level = static_cast<std::uint8_t>(static_cast<int>(tag.kind()) - static_cast<int>(TagKind::H1) + 1)}};
    case TagKind::Title:
      return ElementDescriptor{ElementDescriptor::Title{.text = parsed_text_content(node)}};
    case TagKind::A: {
      // Text is collected at any depth, so words inside nested inline elements count. The builder
      // drops blank text but does not trim the rest, hence the trimming afterwards.
      LinkDescriptor link = link_descriptor(attributes.get("href"), parsed_descendant_text(node));
      return ElementDescriptor{
          ElementDescriptor::Link{.href = std::move(link.href), .text = trimmed_unless_blank(std::move(link.text))}};
    }
    case TagKind::Label:
      return ElementDescriptor{
          ElementDescriptor::Label{.text = parsed_text_content(node), .for_ = owned(attributes.get("for"))}};
    // The builder's `value` carries the button's text content here, which becomes the label; the
    // element's value attribute is not read.
    case TagKind::Button: {
      ButtonDescriptor button =
          button_descriptor(attributes.get("type"), parsed_text_content(node), attributes.contains("disabled"));
      return ElementDescriptor{ElementDescriptor::Button{.label = trimmed_unless_blank(std::move(button.value)),
                                                         .button_type = std::move(button.type_name),
                                                         .disabled = button.disabled}};
    }
    // The element's text is its value. The builder keeps it only when non-empty, so an empty
    // textarea seeds no default. Rows and columns are passed as absent because the descriptor has
    // no place for them.
    case TagKind::Textarea: {
      TextareaDescriptor textarea =
          textarea_descriptor(parsed_text_content(node), attributes.get("placeholder"), attributes.get("name"),
                              std::nullopt, std::nullopt, attributes.contains("disabled"),
                              attributes.contains("readonly"));
      return ElementDescriptor{ElementDescriptor::TextArea{.value = std::move(textarea.value),
                                                           .placeholder = std::move(textarea.placeholder),
                                                           .name = std::move(textarea.name),
                                                           .disabled = textarea.disabled,
                                                           .readonly = textarea.readonly}};
    }
    case TagKind::Select:
      return ElementDescriptor{describe_select(attributes, node)};
    case TagKind::Meter:
    // Both bars share one descriptor and differ in `kind`. The value stays as written, while the
    // limits become floats, absent when they do not parse.
    case TagKind::Progress: {
      const bool meter = tag.kind() == TagKind::Meter;
      MeterDescriptor bar =
          meter_descriptor(attributes.get("value"), attributes.get("min"), attributes.get("max"),
                           attributes.get("low"), attributes.get("high"), attributes.get("optimum"), meter);
      return ElementDescriptor{ElementDescriptor::Bar{.kind = meter ? "meter" : "progress",
                                                      .value = std::move(bar.value),
                                                      .min = bar.min,
                                                      .max = bar.max,
                                                      .low = bar.low,
                                                      .high = bar.high,
                                                      .optimum = bar.optimum}};
    }
    case TagKind::Input:
      return ElementDescriptor{describe_input(attributes)};
    default:
      return std::nullopt;
  }
}

// `get_mut` is called inside the branches, so headings, links, labels, titles and bars never gain
// a state here.
void seed_form_control_state(FormControlStates& form_controls, NodeId id, const ElementDescriptor& descriptor) {
  if (const auto* input = std::get_if<ElementDescriptor::Input>(&descriptor.value)) {
    seed_input(form_controls.get_mut(id), *input);
  } else if (const auto* button = std::get_if<ElementDescriptor::Button>(&descriptor.value)) {
    FormControlState& state = form_controls.get_mut(id);
    // A button's label is not stored as a value, so `value_set` stays untouched.
    state.text_control = false;
    state.disabled = button->disabled;
  } else if (const auto* textarea = std::get_if<ElementDescriptor::TextArea>(&descriptor.value)) {
    FormControlState& state = form_controls.get_mut(id);
    // Set while `single_line` is still what it was, so a textarea keeps its line breaks.
    if (textarea->value) state.set_default_value(*textarea->value);
    state.text_control = true;
    state.single_line = false;
    state.disabled = textarea->disabled;
    state.readonly = textarea->readonly;
  } else if (const auto* select = std::get_if<ElementDescriptor::Select>(&descriptor.value)) {
    FormControlState& state = form_controls.get_mut(id);
    // The chosen option's value acts as the default, so a form reset returns to it.
    if (select->selected_value) state.set_default_value(*select->selected_value);
    state.text_control = false;
    state.disabled = select->disabled;
  }
}

// Walks depth first with a last-in, first-out stack. `node` itself is visited as well, so a text
// node passed in yields its own text.
std::string parsed_descendant_text(ParsedNode node) {
  std::string text;
  std::vector<ParsedNode> work{node};
  while (!work.empty()) {
    const ParsedNode current = work.back();
    work.pop_back();
    if (current.kind() == ParsedNodeKind::Text) text += current.text();
    // Children are pushed last to first so that the first is popped next. For children A and B,
    // where A holds A1, the visits run A, A1, B, which is document order. Counting down to `i > 0`
    // keeps the unsigned index from wrapping when there are no children.
    for (std::size_t i = current.child_count(); i > 0; --i) work.push_back(current.child(i - 1));
  }
  return text;
}

std::vector<ParsedNode> collect_parsed_options(ParsedNode node) {
  std::vector<ParsedNode> options;
  std::vector<ParsedNode> work{node};
  while (!work.empty()) {
    const ParsedNode current = work.back();
    work.pop_back();
    // The kind is tested first, so the name is read from elements only. `node` itself is included
    // if it is an option.
    if (current.kind() == ParsedNodeKind::Element && ElementTag::from_name(current.local_name()) == TagKind::Option) {
      options.push_back(current);
    }
    // Pushed in reverse for document order, which `describe_select` depends on for its first and
    // last option. The children of an option are searched too.
    for (std::size_t i = current.child_count(); i > 0; --i) work.push_back(current.child(i - 1));
  }
  return options;
}

}  // namespace morva::web
