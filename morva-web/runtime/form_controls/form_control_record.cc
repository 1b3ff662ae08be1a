/*
 * Builds the initial record of an element from its tag, attributes and parsed subtree, choosing
 * the record type by tag. Most fields are attributes copied as written, with no number or type
 * parsing; textareas, labels and selects also read the element's content. For a select, the
 * helpers gather its options, pick one and work out that option's value.
 */
#include "morva-web/runtime/form_controls/form_control_record.h"

#include <vector>

#include "morva-web/pipeline/parse/parsed_html.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

// The namespace is compared too, so an element of the same name in SVG or MathML content does not
// count as an option.
bool is_html_element(ParsedNode node, std::string_view local_name) {
  return node.kind() == ParsedNodeKind::Element && node.element_namespace() == ParsedNamespace::Html &&
         node.local_name() == local_name;
}

// The HTML standard's list of options: option children of the select, and option children of its optgroup
// children.
std::vector<ParsedNode> list_of_options(ParsedNode select) {
  // Looks at two levels only and keeps tree order: an option inside any other wrapper, or in an
  // optgroup nested in another, is not collected. The order matters to selected_option_value,
  // which picks by position.
  std::vector<ParsedNode> options;
  for (std::size_t i = 0; i < select.child_count(); ++i) {
    const ParsedNode child = select.child(i);
    if (is_html_element(child, "option")) {
      options.push_back(child);
    } else if (is_html_element(child, "optgroup")) {
      for (std::size_t k = 0; k < child.child_count(); ++k) {
        if (is_html_element(child.child(k), "option")) options.push_back(child.child(k));
      }
    }
  }
  return options;
}

// An option's value: its "value" attribute, else its text with ASCII white space stripped and collapsed.
std::string option_value(ParsedNode option) {
  // The attribute wins by being present; the text is not consulted then, and the attribute's own
  // white space is kept.
  if (auto value = option.find_attribute("value")) return std::string(*value);
  const std::string text = parsed_text_content(option);
  std::string collapsed;
  bool pending_space = false;
  for (char c : text) {
    if (is_ascii_white_space(c)) {
      // White space is only remembered here and written when another character follows. Leading
      // space is dropped because `collapsed` is still empty, and trailing space is never written:
      // "  New   York " becomes "New York".
      pending_space = !collapsed.empty();
      continue;
    }
    if (pending_space) collapsed.push_back(' ');
    pending_space = false;
    collapsed.push_back(c);
  }
  return collapsed;
}

// The option a single-choice select shows: the last one marked selected, else the first one not disabled.
std::optional<std::string> selected_option_value(ParsedNode select) {
  const std::vector<ParsedNode> options = list_of_options(select);
  // Walking backwards makes the last marked option win. An option marked selected is taken even
  // when it is disabled.
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->find_attribute("selected")) return option_value(*it);
  }
  for (const ParsedNode& option : options) {
    if (!option.find_attribute("disabled")) return option_value(option);
  }
  // Reached when there are no options or all are disabled and none is marked; the record then
  // carries no value.
  return std::nullopt;
}

}  // namespace

std::optional<FormControlRecord> init_form_control_state(const ElementTag& tag, const AttributeMap& attributes,
                                                         ParsedNode element) {
  switch (tag.kind()) {
    case TagKind::Input:
      // A missing attribute stays an empty optional, distinct from one present with empty text.
      // The boolean attributes count by presence, so disabled="false" still disables.
      return InputControlRecord{
          .type = owned(attributes.get("type")),
          .value = owned(attributes.get("value")),
          .name = owned(attributes.get("name")),
          .placeholder = owned(attributes.get("placeholder")),
          .checked = attributes.contains("checked"),
          .disabled = attributes.contains("disabled"),
          .readonly = attributes.contains("readonly"),
      };
    case TagKind::Textarea: {
      std::string text = parsed_text_content(element);
      // Empty content is stored as no text. The condition is evaluated before the move, so `text`
      // is still intact when tested.
      return TextareaControlRecord{
          .text = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)),
          .name = owned(attributes.get("name")),
          .placeholder = owned(attributes.get("placeholder")),
          .disabled = attributes.contains("disabled"),
          .readonly = attributes.contains("readonly"),
      };
    }
    case TagKind::Select:
      return SelectControlRecord{
          .value = selected_option_value(element),
          .name = owned(attributes.get("name")),
          .disabled = attributes.contains("disabled"),
      };
    case TagKind::Button:
      return ButtonControlRecord{.disabled = attributes.contains("disabled")};
    case TagKind::Label:
      return LabelControlRecord{.text = parsed_text_content(element), .for_ = owned(attributes.get("for"))};
    case TagKind::A:
      return LinkControlRecord{.href = owned(attributes.get("href"))};
    case TagKind::H1:
    case TagKind::H2:
    case TagKind::H3:
    case TagKind::H4:
    case TagKind::H5:
    case TagKind::H6:
      // Relies on H1 to H6 being consecutive in `TagKind`: H3 lies two after H1, so its level is 2
      // + 1 = 3. Inserting a kind between them would shift the levels.
      return HeadingControlRecord{
          .level = static_cast<std::uint8_t>(static_cast<int>(tag.kind()) - static_cast<int>(TagKind::H1) + 1)};
    case TagKind::Title:
      return TitleControlRecord{};
    case TagKind::Meter:
    case TagKind::Progress:
      // Both elements share one record, told apart by `is_meter`; the bounds stay text, so reading
      // and range checks are up to whoever uses them.
      return GaugeControlRecord{
          .is_meter = tag.kind() == TagKind::Meter,
          .value = owned(attributes.get("value")),
          .min = owned(attributes.get("min")),
          .max = owned(attributes.get("max")),
          .low = owned(attributes.get("low")),
          .high = owned(attributes.get("high")),
          .optimum = owned(attributes.get("optimum")),
      };
    default:
      // No record for other tags, which callers must tell apart from a record with empty fields.
      return std::nullopt;
  }
}

}  // namespace morva::web
