/*
 * Builds plain descriptors of form controls and links from optional attribute texts, and parses
 * the integers and floats they need. The builders differ in what they treat as absent: some drop
 * empty or blank texts or zero counts, others pass them on. Checkbox, radio, file and other simple
 * inputs share one helper, and button types go through the classifiers so that names agree with
 * them. `meter_attributes` goes a step further and writes its descriptor's fields into the element
 * data.
 */
#include "morva-web/dom/form_controls/descriptors.h"

#include "morva-web/dom/element_data.h"
#include "morva-web/dom/form_controls/classification.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Trimmed of Unicode white space and ASCII lower-cased; none when absent or blank.
std::optional<std::string> normalized_type(std::optional<std::string_view> type) {
  // Absent and blank types give the same result, so a reader of the descriptor has one case to
  // test instead of two.
  if (!type) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*type);
  if (trimmed.empty()) return std::nullopt;
  return ascii_lowercase(trimmed);
}

// Leaves the placeholder and size at their defaults, as its callers have neither to give.
InputDescriptor checkable(std::string type, std::optional<std::string_view> value,
                          std::optional<std::string_view> name, bool disabled, bool readonly, bool checked) {
  return {.type = std::move(type),
          .value = owned(value),
          .name = owned(name),
          .disabled = disabled,
          .readonly = readonly,
          .checked = checked};
}

std::optional<float> float_of(std::optional<std::string_view> text) {
  return text ? parse_f32(*text) : std::nullopt;
}

}  // namespace

// Reads leading white space, an optional sign and a run of digits, and ignores what follows: "
// +12px" gives 12. Texts without digits, such as "" or "px", give the fallback.
std::uint32_t parse_non_negative_integer(std::optional<std::string_view> text, std::uint32_t fallback) {
  if (!text) return fallback;
  std::size_t i = 0;
  while (i < text->size() && is_ascii_white_space((*text)[i])) ++i;
  bool negative = false;
  if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) {
    negative = (*text)[i] == '-';
    ++i;
  }
  std::uint64_t value = 0;
  bool any_digit = false;
  for (; i < text->size() && is_ascii_digit((*text)[i]); ++i) {
    any_digit = true;
    value = value * 10 + static_cast<std::uint64_t>((*text)[i] - '0');
    // Testing after each digit keeps `value` small enough that the next multiplication cannot
    // overflow 64 bits, however long the run is. The largest accepted number is 2147483647.
    if (value > 2147483647ULL) return fallback;
  }
  if (!any_digit) return fallback;
  // "-0" passes as 0, while "-5" gives the fallback.
  if (negative && value != 0) return fallback;
  return static_cast<std::uint32_t>(value);
}

InputDescriptor text_input_descriptor(std::optional<std::string_view> type, std::optional<std::string_view> value,
                                      std::optional<std::string_view> placeholder,
                                      std::optional<std::string_view> name, std::optional<std::uint32_t> size,
                                      bool disabled, bool readonly, bool checked) {
  // The type is only normalized, not checked against the known types, so " Foo " becomes "foo". A
  // missing or blank one stays none and is not replaced by "text".
  return {.type = normalized_type(type),
          .value = owned(value),
          .placeholder = owned(placeholder),
          .name = owned(name),
          .size = size,
          .disabled = disabled,
          .readonly = readonly,
          .checked = checked};
}

InputDescriptor checkbox_descriptor(std::optional<std::string_view> value, std::optional<std::string_view> name,
                                    bool disabled, bool readonly, bool checked) {
  return checkable("checkbox", value, name, disabled, readonly, checked);
}

InputDescriptor radio_descriptor(std::optional<std::string_view> value, std::optional<std::string_view> name,
                                 bool disabled, bool readonly, bool checked) {
  return checkable("radio", value, name, disabled, readonly, checked);
}

// Unlike the type of a text input, `kind` is used exactly as given, so the caller must pass it in
// its final form. The result is never checked.
InputDescriptor simple_input_descriptor(std::string_view kind, std::optional<std::string_view> value,
                                        std::optional<std::string_view> name, bool disabled, bool readonly) {
  return checkable(std::string(kind), value, name, disabled, readonly, false);
}

InputDescriptor file_input_descriptor(std::optional<std::string_view> value, std::optional<std::string_view> name,
                                      bool disabled, bool readonly) {
  return simple_input_descriptor("file", value, name, disabled, readonly);
}

TextareaDescriptor textarea_descriptor(std::optional<std::string_view> value,
                                       std::optional<std::string_view> placeholder,
                                       std::optional<std::string_view> name, std::optional<std::uint32_t> rows,
                                       std::optional<std::uint32_t> cols, bool disabled, bool readonly) {
  // A count of zero is treated like a missing one, so a reader of the descriptor does not meet
  // zero rows or columns.
  auto non_zero = [](std::optional<std::uint32_t> n) { return (n && *n != 0) ? n : std::nullopt; };
  // Only an empty value is dropped. One made of white space is kept, unlike in
  // `button_descriptor`, where a blank value is dropped too.
  return {.value = (value && !value->empty()) ? owned(value) : std::nullopt,
          .placeholder = owned(placeholder),
          .name = owned(name),
          .rows = non_zero(rows),
          .cols = non_zero(cols),
          .disabled = disabled,
          .readonly = readonly};
}

ButtonDescriptor button_descriptor(std::optional<std::string_view> type, std::optional<std::string_view> value,
                                   bool disabled) {
  // The type name is always one of the three button names: an absent or unlisted type becomes
  // "submit".
  return {.type_name = std::string(button_type_name(button_type(type))),
          .value = (value && !is_blank(*value)) ? owned(value) : std::nullopt,
          .disabled = disabled};
}

// The value stays as text while the five limits become floats. No limit is compared with another
// or given a default here, so the reader of the descriptor must handle missing ones and a minimum
// above the maximum.
MeterDescriptor meter_descriptor(std::optional<std::string_view> value, std::optional<std::string_view> min,
                                 std::optional<std::string_view> max, std::optional<std::string_view> low,
                                 std::optional<std::string_view> high, std::optional<std::string_view> optimum,
                                 bool is_meter) {
  return {.value = owned(value),
          .min = float_of(min),
          .max = float_of(max),
          .low = float_of(low),
          .high = float_of(high),
          .optimum = float_of(optimum),
          .is_meter = is_meter};
}

void meter_attributes(AttributeList attributes, ElementData& data, bool is_meter) {
  MeterDescriptor meter = meter_descriptor(
      find_attribute(attributes, "value"), find_attribute(attributes, "min"), find_attribute(attributes, "max"),
      find_attribute(attributes, "low"), find_attribute(attributes, "high"), find_attribute(attributes, "optimum"),
      is_meter);
  // All six fields are assigned whether or not the attribute exists, so a missing attribute
  // replaces an earlier value with none.
  data.value = std::move(meter.value);
  data.min = meter.min;
  data.max = meter.max;
  data.low = meter.low;
  data.high = meter.high;
  data.optimum = meter.optimum;
}

LinkDescriptor link_descriptor(std::optional<std::string_view> href, std::optional<std::string_view> text) {
  // Blank link text becomes none, but an empty `href` is not filtered. The blank test does not
  // trim: text with some content is passed on with its surrounding white space.
  return {.href = owned(href), .text = (text && !is_blank(*text)) ? owned(text) : std::nullopt};
}

}  // namespace morva::web
