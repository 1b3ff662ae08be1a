// The rules every form-control operation classifies by, so that one type text always lands in the same class:
// text-entry and date input types, button types, and where a control's value text comes from when its state
// holds none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::web {

struct ViewNode;

enum class TextEntryKind : std::uint8_t { Text = 0, Search = 1, Email = 2, Password = 3, Tel = 4, Url = 5, Number = 6 };

enum class DateInputKind : std::uint8_t { Date = 0, Time = 1, DateTimeLocal = 2, Month = 3, Week = 4 };

enum class ButtonType : std::uint8_t { Submit = 0, Reset = 1, Button = 2 };

// "submit", "reset" or "button".
[[nodiscard]] std::string_view button_type_name(ButtonType type);

// Each classifier reads the type text trimmed of Unicode white space with its ASCII letters lower-cased.

// The text-entry kind of an input type. An absent or blank type and every type not named below is Text
// ("time", "week", "month" and "datetime-local" included); "date", "file", "reset", "color", "radio",
// "range", "image", "button", "submit", "hidden" and "checkbox" are no text entry.
[[nodiscard]] std::optional<TextEntryKind> text_entry_kind(std::optional<std::string_view> type);
// The date input kind of an input type: "date", "time", "datetime-local", "month" or "week"; else none.
[[nodiscard]] std::optional<DateInputKind> date_input_kind(std::optional<std::string_view> type);
// The type of a button element: "reset" and "button" are themselves, anything else (absent included) Submit.
[[nodiscard]] ButtonType button_type(std::optional<std::string_view> type);
// The button kind of an input: "submit", "reset" or "button"; any other type is no button.
[[nodiscard]] std::optional<ButtonType> input_button_kind(std::optional<std::string_view> type);

// The control's value from markup: its element data's value, else its attribute named exactly "value".
[[nodiscard]] std::optional<std::string_view> element_value_text(const ViewNode& node);
// The value of the attribute named exactly `name`.
[[nodiscard]] std::optional<std::string_view> attribute_text(const ViewNode& node, std::string_view name);

}  // namespace morva::web
