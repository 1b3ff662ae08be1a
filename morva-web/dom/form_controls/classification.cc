/*
 * Sorts the type texts of form controls into kinds and finds a control's value text. Each type
 * classifier first normalizes the text, so case and surrounding white space do not matter, and
 * then compares it with a small fixed table. The classifiers are independent, and one text can
 * have a kind in more than one of them.
 */
#include "morva-web/dom/form_controls/classification.h"

#include <array>
#include <string>
#include <utility>

#include "morva-web/dom/view_node.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The type text trimmed of Unicode white space, ASCII letters lower-cased; empty for an absent type.
std::string normalized(std::optional<std::string_view> type) {
  return type ? ascii_lowercase(trim_white_space(*type)) : std::string();
}

// A linear scan with exact comparison, so `word` must already be normalized. An absent type
// arrives as the empty word and matches no entry.
template <class Kind, std::size_t N>
std::optional<Kind> lookup(const std::array<std::pair<std::string_view, Kind>, N>& table, std::string_view word) {
  for (const auto& [name, kind] : table) {
    if (name == word) return kind;
  }
  return std::nullopt;
}

}  // namespace

std::string_view button_type_name(ButtonType type) {
  switch (type) {
    case ButtonType::Reset:
      return "reset";
    case ButtonType::Button:
      return "button";
    case ButtonType::Submit:
      break;
  }
  return "submit";
}

// Names that match neither table are Text. "time" is therefore Text here and Time in
// `date_input_kind`, while "date" is none here and Date there; a caller that treats date inputs
// specially must ask `date_input_kind` too.
std::optional<TextEntryKind> text_entry_kind(std::optional<std::string_view> type) {
  static constexpr std::array<std::pair<std::string_view, TextEntryKind>, 6> kKinds = {{
      {"search", TextEntryKind::Search},
      {"email", TextEntryKind::Email},
      {"password", TextEntryKind::Password},
      {"tel", TextEntryKind::Tel},
      {"url", TextEntryKind::Url},
      {"number", TextEntryKind::Number},
  }};
  static constexpr std::array<std::string_view, 11> kNotTextEntry = {
      "date", "file", "reset", "color", "radio", "range", "image", "button", "submit", "hidden", "checkbox"};
  const std::string word = normalized(type);
  if (auto kind = lookup(kKinds, word)) return kind;
  for (std::string_view other : kNotTextEntry) {
    if (word == other) return std::nullopt;
  }
  return TextEntryKind::Text;
}

std::optional<DateInputKind> date_input_kind(std::optional<std::string_view> type) {
  static constexpr std::array<std::pair<std::string_view, DateInputKind>, 5> kKinds = {{
      {"date", DateInputKind::Date},
      {"time", DateInputKind::Time},
      {"datetime-local", DateInputKind::DateTimeLocal},
      {"month", DateInputKind::Month},
      {"week", DateInputKind::Week},
  }};
  return lookup(kKinds, normalized(type));
}

// " RESET " gives Reset in both button functions. An unlisted word such as "foo" gives Submit here
// but none from `input_button_kind`.
ButtonType button_type(std::optional<std::string_view> type) {
  return input_button_kind(type).value_or(ButtonType::Submit);
}

std::optional<ButtonType> input_button_kind(std::optional<std::string_view> type) {
  static constexpr std::array<std::pair<std::string_view, ButtonType>, 3> kKinds = {{
      {"submit", ButtonType::Submit},
      {"reset", ButtonType::Reset},
      {"button", ButtonType::Button},
  }};
  return lookup(kKinds, normalized(type));
}

std::optional<std::string_view> element_value_text(const ViewNode& node) {
  // Presence decides, not content: an empty value in the element data still wins over the
  // attribute. The view points into the node's data and is valid only while that value is
  // unchanged.
  if (node.element_data && node.element_data->value) return std::string_view(*node.element_data->value);
  return attribute_text(node, "value");
}

std::optional<std::string_view> attribute_text(const ViewNode& node, std::string_view name) {
  return node.attributes.get(name);
}

}  // namespace morva::web
