// The descriptor builders that attribute ingestion uses for form controls, links, meters and progress bars,
// and the small attribute readers they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/attribute_map.h"

namespace morva::web {

struct ElementData;

// The HTML rules for parsing non-negative integers: leading ASCII white space skipped, one optional "+" or
// "-", then decimal digits up to the first non-digit. No digit, a "-" before a non-zero value, or a value
// above 2147483647 gives `fallback`; "-0" gives 0.
[[nodiscard]] std::uint32_t parse_non_negative_integer(std::optional<std::string_view> text, std::uint32_t fallback);

// What an input element presents: type, value and the flags.
struct InputDescriptor {
  std::optional<std::string> type;
  std::optional<std::string> value;
  std::optional<std::string> placeholder;
  std::optional<std::string> name;
  std::optional<std::uint32_t> size;
  bool disabled = false;
  bool readonly = false;
  bool checked = false;

  friend bool operator==(const InputDescriptor&, const InputDescriptor&) = default;
};

// `type` trimmed and ASCII lower-cased (none when absent or blank); the rest copied.
[[nodiscard]] InputDescriptor text_input_descriptor(std::optional<std::string_view> type,
                                                    std::optional<std::string_view> value,
                                                    std::optional<std::string_view> placeholder,
                                                    std::optional<std::string_view> name,
                                                    std::optional<std::uint32_t> size, bool disabled, bool readonly,
                                                    bool checked);
[[nodiscard]] InputDescriptor checkbox_descriptor(std::optional<std::string_view> value,
                                                  std::optional<std::string_view> name, bool disabled, bool readonly,
                                                  bool checked);
[[nodiscard]] InputDescriptor radio_descriptor(std::optional<std::string_view> value,
                                               std::optional<std::string_view> name, bool disabled, bool readonly,
                                               bool checked);
// A widget input that is neither checked nor typed into ("file", "range", "color", "date"): `kind` is its type.
[[nodiscard]] InputDescriptor simple_input_descriptor(std::string_view kind, std::optional<std::string_view> value,
                                                      std::optional<std::string_view> name, bool disabled,
                                                      bool readonly);
[[nodiscard]] InputDescriptor file_input_descriptor(std::optional<std::string_view> value,
                                                    std::optional<std::string_view> name, bool disabled,
                                                    bool readonly);

struct TextareaDescriptor {
  std::optional<std::string> value;  // kept only when non-empty
  std::optional<std::string> placeholder;
  std::optional<std::string> name;
  std::optional<std::uint32_t> rows;  // kept only when non-zero
  std::optional<std::uint32_t> cols;  // kept only when non-zero
  bool disabled = false;
  bool readonly = false;

  friend bool operator==(const TextareaDescriptor&, const TextareaDescriptor&) = default;
};

[[nodiscard]] TextareaDescriptor textarea_descriptor(std::optional<std::string_view> value,
                                                     std::optional<std::string_view> placeholder,
                                                     std::optional<std::string_view> name,
                                                     std::optional<std::uint32_t> rows,
                                                     std::optional<std::uint32_t> cols, bool disabled,
                                                     bool readonly);

struct ButtonDescriptor {
  std::string type_name;             // "submit", "reset" or "button"
  std::optional<std::string> value;  // kept only when not blank
  bool disabled = false;

  friend bool operator==(const ButtonDescriptor&, const ButtonDescriptor&) = default;
};

[[nodiscard]] ButtonDescriptor button_descriptor(std::optional<std::string_view> type,
                                                 std::optional<std::string_view> value, bool disabled);

struct MeterDescriptor {
  std::optional<std::string> value;  // as written
  std::optional<float> min;
  std::optional<float> max;
  std::optional<float> low;
  std::optional<float> high;
  std::optional<float> optimum;
  bool is_meter = false;

  friend bool operator==(const MeterDescriptor&, const MeterDescriptor&) = default;
};

// Each number parsed as a 32-bit float with the standard syntax (no trimming; none when absent or unparsable).
[[nodiscard]] MeterDescriptor meter_descriptor(std::optional<std::string_view> value,
                                               std::optional<std::string_view> min,
                                               std::optional<std::string_view> max,
                                               std::optional<std::string_view> low,
                                               std::optional<std::string_view> high,
                                               std::optional<std::string_view> optimum, bool is_meter);

// Reads "value", "min", "max", "low", "high" and "optimum" of a meter or progress element into `data`.
void meter_attributes(AttributeList attributes, ElementData& data, bool is_meter);

struct LinkDescriptor {
  std::optional<std::string> href;  // as written
  std::optional<std::string> text;  // kept only when not blank

  friend bool operator==(const LinkDescriptor&, const LinkDescriptor&) = default;
};

[[nodiscard]] LinkDescriptor link_descriptor(std::optional<std::string_view> href,
                                             std::optional<std::string_view> text);

}  // namespace morva::web
