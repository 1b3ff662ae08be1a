// The pseudo-classes HTML defines over links and form controls (:link, :checked, :disabled, :required,
// :read-write, :placeholder-shown, :default, :indeterminate, :valid, :in-range, :defined and their
// opposites), decided the same way for every element adapter from its tag, its attributes and the live state
// the adapter has (a control's value and checkedness; adapters without live state answer from the attributes).
//
// Besides the selector element interface, an adapter gives `tag_name()` (as stored, a text or a view),
// `attribute(name)`, `live_value()` and `live_checked()` (nothing when it has no live state) and
// `text_children_empty()`.
//
// Validity covers what the engine can decide alone: a missing value of a required control, an e-mail or URL
// that does not read as one, and a number or date outside min/max. Custom validity and pattern are the page
// scripts' (their validity objects); the standard's "user-" forms never match.
#pragma once

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-css/selectors/pseudo.h"

namespace morva::web::state_pseudo {

using base::equals_ignoring_ascii_case;

template <class E>
bool is(const E& element, std::string_view tag) {
  return equals_ignoring_ascii_case(element.tag_name(), tag);
}

template <class E>
bool has(const E& element, std::string_view name) {
  return element.attribute(name).has_value();
}

// An input's type as the attribute gives it, lower-cased and trimmed; "text" for a missing or unknown one.
template <class E>
std::string input_type(const E& element) {
  static constexpr std::array<std::string_view, 22> kTypes = {
      "hidden", "text",  "search", "tel",   "url",      "email",          "password", "date",
      "month",  "week",  "time",   "datetime-local",   "number",         "range",    "color",
      "checkbox", "radio", "file", "submit", "image",   "reset",          "button"};
  const std::optional<std::string_view> written = element.attribute("type");
  if (!written) return "text";
  const std::string type = base::ascii_lowercase(base::trim_white_space(*written));
  for (const std::string_view known : kTypes) {
    if (type == known) return type;
  }
  return "text";
}

template <class... Names>
bool one_of(std::string_view value, Names... names) {
  return ((value == names) || ...);
}

// The input types whose value a user types (placeholder, readonly and required apply to them).
inline bool is_text_like(std::string_view type) {
  return one_of(type, "text", "search", "tel", "url", "email", "password", "number");
}

inline bool is_date_like(std::string_view type) {
  return one_of(type, "date", "month", "week", "time", "datetime-local");
}

// The nearest ancestor (not the element) with the tag.
template <class E>
std::optional<E> ancestor(const E& element, std::string_view tag) {
  for (std::optional<E> at = element.parent_element(); at; at = at->parent_element()) {
    if (is(*at, tag)) return at;
  }
  return std::nullopt;
}

// The next element after `current` in tree order below `root` (pre-order, `root` itself excluded).
template <class E>
std::optional<E> next_below(const E& current, const E& root) {
  if (std::optional<E> child = current.first_child_element()) return child;
  E at = current;
  while (at.identity() != root.identity()) {
    if (std::optional<E> sibling = at.next_sibling_element()) return sibling;
    std::optional<E> parent = at.parent_element();
    if (!parent) return std::nullopt;
    at = std::move(*parent);
  }
  return std::nullopt;
}

// Calls `visit` for each element below `root` in tree order until it answers true; whether one did.
template <class E, class Visit>
bool any_below(const E& root, Visit&& visit) {
  for (std::optional<E> at = next_below(root, root); at; at = next_below(*at, root)) {
    if (visit(*at)) return true;
  }
  return false;
}

// The top of the element's tree: its form owner's scope for radio groups and default buttons.
template <class E>
E tree_top(const E& element) {
  E top = element;
  while (std::optional<E> parent = top.parent_element()) top = std::move(*parent);
  return top;
}

// HTML's "actually disabled": a disabled button, input, select, textarea, optgroup, option or fieldset, an
// option in a disabled optgroup, and a control or fieldset inside a disabled fieldset but not inside that
// fieldset's first legend.
template <class E>
bool is_disabled(const E& element) {
  if (has(element, "disabled")) return true;
  if (is(element, "optgroup")) return false;
  if (is(element, "option")) {
    const std::optional<E> parent = element.parent_element();
    return parent && is(*parent, "optgroup") && has(*parent, "disabled");
  }
  E child = element;
  for (std::optional<E> at = element.parent_element(); at; child = *at, at = at->parent_element()) {
    if (!is(*at, "fieldset") || !has(*at, "disabled")) continue;
    std::optional<E> legend = at->first_child_element();
    while (legend && !is(*legend, "legend")) legend = legend->next_sibling_element();
    if (!legend || legend->identity() != child.identity()) return true;
  }
  return false;
}

template <class E>
bool is_disableable(const E& element) {
  return is(element, "button") || is(element, "input") || is(element, "select") || is(element, "textarea") ||
         is(element, "optgroup") || is(element, "option") || is(element, "fieldset");
}

// An input's or a textarea's current value: the live one, else the default from markup.
template <class E>
std::string control_value(const E& element) {
  if (const std::optional<std::string_view> live = element.live_value()) return std::string(*live);
  if (is(element, "textarea")) return element.text_children_empty() ? std::string() : std::string("x");
  return std::string(element.attribute("value").value_or(""));
}

template <class E>
bool is_explicitly_checked(const E& element) {
  if (const std::optional<bool> live = element.live_checked()) return *live;
  return has(element, is(element, "option") ? "selected" : "checked");
}

// The select an option belongs to: its parent, or its optgroup's.
template <class E>
std::optional<E> select_of(const E& option) {
  std::optional<E> parent = option.parent_element();
  if (parent && is(*parent, "optgroup")) parent = parent->parent_element();
  if (parent && is(*parent, "select")) return parent;
  return std::nullopt;
}

// Checkedness, and an option's selectedness: a select that shows one option and has none selected selects its
// first option that is not disabled.
template <class E>
bool is_checked(const E& element) {
  if (is_explicitly_checked(element)) return true;
  if (!is(element, "option")) return false;
  const std::optional<E> select = select_of(element);
  if (!select || has(*select, "multiple")) return false;
  if (const std::optional<std::string_view> size = select->attribute("size")) {
    if (*size != "" && *size != "0" && *size != "1") return false;
  }
  std::optional<E> first;
  const bool any_selected = any_below(*select, [&](const E& option) {
    if (!is(option, "option")) return false;
    if (is_explicitly_checked(option)) return true;
    if (!first && !is_disabled(option)) first = option;
    return false;
  });
  return !any_selected && first && first->identity() == element.identity();
}

template <class E>
bool is_checkable(const E& element) {
  if (!is(element, "input")) return false;
  const std::string type = input_type(element);
  return type == "checkbox" || type == "radio";
}

// Whether a radio of the same non-empty name in the same form (or, outside a form, the same tree) is checked.
template <class E>
bool radio_group_checked(const E& radio) {
  if (is_checked(radio)) return true;
  const std::optional<std::string_view> name = radio.attribute("name");
  if (!name || name->empty()) return false;
  const std::optional<E> form = ancestor(radio, "form");
  const E scope = form ? *form : tree_top(radio);
  return any_below(scope, [&](const E& other) {
    return is(other, "input") && input_type(other) == "radio" && other.attribute("name") == name &&
           ancestor(other, "form").has_value() == form.has_value() &&
           (!form || ancestor(other, "form")->identity() == form->identity()) && is_checked(other);
  });
}

template <class E>
bool is_submit_button(const E& element) {
  if (is(element, "input")) {
    const std::string type = input_type(element);
    return type == "submit" || type == "image";
  }
  if (!is(element, "button")) return false;
  const std::optional<std::string_view> type = element.attribute("type");
  if (!type) return true;
  return !equals_ignoring_ascii_case(*type, "reset") && !equals_ignoring_ascii_case(*type, "button");
}

// A form's default button: its first submit button in tree order.
template <class E>
bool is_default_button(const E& element) {
  const std::optional<E> form = ancestor(element, "form");
  if (!form) return false;
  std::optional<E> first;
  any_below(*form, [&](const E& candidate) {
    if (!is_submit_button(candidate)) return false;
    first = candidate;
    return true;
  });
  return first && first->identity() == element.identity();
}

inline std::optional<double> number_of(std::string_view text) {
  text = base::trim_white_space(text);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// -1, 0 or 1 as `value` lies below, within or above the control's min/max, or nothing when the control has no
// such limit or the value does not read. Dates and times compare as their fixed-width ISO texts.
template <class E>
std::optional<int> range_position(const E& element) {
  if (!is(element, "input")) return std::nullopt;
  const std::string type = input_type(element);
  const bool numeric = type == "number" || type == "range";
  if (!numeric && !is_date_like(type)) return std::nullopt;
  const std::optional<std::string_view> min = element.attribute("min");
  const std::optional<std::string_view> max = element.attribute("max");
  if (!min && !max) return std::nullopt;
  const std::string value = control_value(element);
  if (numeric) {
    const std::optional<double> number = number_of(value);
    if (type == "range" || !number) return 0;  // a range's value is clamped into its limits
    if (min) {
      if (const std::optional<double> low = number_of(*min); low && *number < *low) return -1;
    }
    if (max) {
      if (const std::optional<double> high = number_of(*max); high && *number > *high) return 1;
    }
    return 0;
  }
  if (value.empty()) return 0;
  if (min && min->size() == value.size() && value < *min) return -1;
  if (max && max->size() == value.size() && value > *max) return 1;
  return 0;
}

inline bool is_email(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 >= text.size()) return false;
  for (const char c : text.substr(0, at)) {
    if (!base::is_ascii_alphanumeric(c) && std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) == std::string_view::npos) {
      return false;
    }
  }
  const std::string_view domain = text.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
  for (const char c : domain) {
    if (!base::is_ascii_alphanumeric(c) && c != '-' && c != '.') return false;
  }
  return true;
}

inline bool is_emails(std::string_view text, bool multiple) {
  if (!multiple) return is_email(base::trim_white_space(text));
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view one = base::trim_white_space(text.substr(0, comma));
    if (!is_email(one)) return false;
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or "."), a colon and no white space.
inline bool is_absolute_url(std::string_view text) {
  text = base::trim_white_space(text);
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos || !base::is_ascii_alpha(text.front())) return false;
  for (const char c : text.substr(0, colon)) {
    if (!base::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') return false;
  }
  return true;
}

// Whether a required select misses its value: no option is selected (a list that shows one option selects its
// first), or the selected one is the placeholder (the first option, a child of the select, with an empty value).
template <class E>
bool select_value_missing(const E& select) {
  std::optional<E> first;
  std::optional<E> selected;
  any_below(select, [&](const E& option) {
    if (!is(option, "option")) return false;
    if (!first) first = option;
    if (is_checked(option)) selected = option;
    return false;
  });
  if (!selected) {
    if (has(select, "multiple") || !first) return true;
    selected = first;
  }
  if (selected->identity() != first->identity()) return false;
  const std::optional<E> parent = selected->parent_element();
  if (!parent || parent->identity() != select.identity()) return false;
  const std::optional<std::string_view> value = selected->attribute("value");
  if (value) return value->empty();
  return selected->text_children_empty();
}

// Barred from constraint validation, or not a submittable control at all.
template <class E>
bool is_validation_candidate(const E& element) {
  if (is(element, "button")) {
    return is_submit_button(element) && !is_disabled(element) && !ancestor(element, "datalist");
  }
  if (!is(element, "input") && !is(element, "select") && !is(element, "textarea")) return false;
  if (is_disabled(element) || ancestor(element, "datalist")) return false;
  if (is(element, "input")) {
    const std::string type = input_type(element);
    if (one_of(std::string_view(type), "hidden", "reset", "button")) return false;
    if ((is_text_like(type) || is_date_like(type)) && has(element, "readonly")) return false;
  }
  if (is(element, "textarea") && has(element, "readonly")) return false;
  return true;
}

template <class E>
bool suffers(const E& element) {
  if (is(element, "button")) return false;
  const bool required = has(element, "required");
  if (is(element, "select")) return required && select_value_missing(element);
  if (is(element, "textarea")) return required && control_value(element).empty();
  const std::string type = input_type(element);
  if (type == "checkbox") return required && !is_checked(element);
  if (type == "radio") return required && !radio_group_checked(element);
  if (one_of(std::string_view(type), "range", "color", "submit", "image")) return false;
  if (type == "file") return required;
  const std::string value = control_value(element);
  if (required && value.empty()) return true;
  if (value.empty()) return false;
  if (type == "email" && !is_emails(value, has(element, "multiple"))) return true;
  if (type == "url" && !is_absolute_url(value)) return true;
  const std::optional<int> position = range_position(element);
  return position && *position != 0;
}

template <class E>
bool is_invalid(const E& element) {
  if (is(element, "form") || is(element, "fieldset")) {
    return any_below(element, [](const E& control) { return is_validation_candidate(control) && suffers(control); });
  }
  return is_validation_candidate(element) && suffers(element);
}

template <class E>
bool validity_applies(const E& element) {
  return is(element, "form") || is(element, "fieldset") || is_validation_candidate(element);
}

// Whether the element is editable as the page wrote it: an input or textarea that takes typing and is
// neither read-only nor disabled, or an element inside an editing host ("contenteditable").
template <class E>
bool is_read_write(const E& element) {
  if (is(element, "input")) {
    const std::string type = input_type(element);
    return (is_text_like(type) || is_date_like(type)) && !has(element, "readonly") && !is_disabled(element);
  }
  if (is(element, "textarea")) return !has(element, "readonly") && !is_disabled(element);
  for (std::optional<E> at = element; at; at = at->parent_element()) {
    const std::optional<std::string_view> editable = at->attribute("contenteditable");
    if (!editable) continue;
    if (editable->empty() || equals_ignoring_ascii_case(*editable, "true") ||
        equals_ignoring_ascii_case(*editable, "plaintext-only")) {
      return true;
    }
    if (equals_ignoring_ascii_case(*editable, "false")) return false;
  }
  return false;
}

// A valid custom element name that no definition upgraded: the engine defines none, so any name with a
// hyphen except the few the standard reserves.
template <class E>
bool is_undefined_custom_element(const E& element) {
  static constexpr std::array<std::string_view, 8> kReserved = {
      "annotation-xml", "color-profile", "font-face", "font-face-src", "font-face-uri", "font-face-format",
      "font-face-name", "missing-glyph"};
  const auto name = element.tag_name();  // a text or a view, as the adapter keeps it
  if (name.find('-') == std::string_view::npos || name.empty() || !base::is_ascii_lower(name.front())) return false;
  for (const std::string_view reserved : kReserved) {
    if (equals_ignoring_ascii_case(name, reserved)) return false;
  }
  return true;
}

// The decision for the pseudo-classes above; nothing for the others (interaction states, :root), which the
// adapter decides itself.
template <class E>
std::optional<bool> matches(const E& element, css::PseudoClass pseudo) {
  using css::PseudoClass;
  switch (pseudo) {
    case PseudoClass::Link:
    case PseudoClass::AnyLink:
      return (is(element, "a") || is(element, "area")) && has(element, "href");
    case PseudoClass::Checked:
      if (is(element, "option")) return is_checked(element);
      return is_checkable(element) && is_checked(element);
    case PseudoClass::Disabled:
      return is_disableable(element) && is_disabled(element);
    case PseudoClass::Enabled:
      return is_disableable(element) && !is_disabled(element);
    case PseudoClass::Required:
    case PseudoClass::Optional: {
      // Buttons are never required, and browsers count them optional.
      if (is(element, "button")) return pseudo == PseudoClass::Optional;
      if (!is(element, "input") && !is(element, "select") && !is(element, "textarea")) return false;
      bool required = has(element, "required");
      if (required && is(element, "input")) {
        required = !one_of(std::string_view(input_type(element)), "hidden", "range", "color", "submit", "image",
                           "reset", "button");
      }
      return required == (pseudo == PseudoClass::Required);
    }
    case PseudoClass::Valid:
    case PseudoClass::Invalid:
      if (!validity_applies(element)) return false;
      return is_invalid(element) == (pseudo == PseudoClass::Invalid);
    case PseudoClass::InRange:
    case PseudoClass::OutOfRange: {
      if (!is_validation_candidate(element)) return false;
      const std::optional<int> position = range_position(element);
      if (!position) return false;
      return (*position == 0) == (pseudo == PseudoClass::InRange);
    }
    case PseudoClass::ReadWrite:
      return is_read_write(element);
    case PseudoClass::ReadOnly:
      return !is_read_write(element);
    case PseudoClass::PlaceholderShown: {
      const bool takes_placeholder =
          is(element, "textarea") || (is(element, "input") && is_text_like(input_type(element)));
      const std::optional<std::string_view> placeholder = element.attribute("placeholder");
      return takes_placeholder && placeholder && control_value(element).empty();
    }
    case PseudoClass::Default:
      if (is(element, "option")) return has(element, "selected");
      if (is_checkable(element)) return has(element, "checked");
      return is_submit_button(element) && is_default_button(element);
    case PseudoClass::Indeterminate:
      if (is(element, "progress")) return !has(element, "value");
      if (is(element, "input") && input_type(element) == "radio") return !radio_group_checked(element);
      return false;
    case PseudoClass::Defined:
      return !is_undefined_custom_element(element);
    case PseudoClass::Open:
      return (is(element, "details") || is(element, "dialog")) && has(element, "open");
    case PseudoClass::Target:
    case PseudoClass::UserValid:
    case PseudoClass::UserInvalid:
    case PseudoClass::Autofill:
    case PseudoClass::PictureInPicture:
    case PseudoClass::Fullscreen:
    case PseudoClass::Modal:
    case PseudoClass::PopoverOpen:
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace morva::web::state_pseudo
