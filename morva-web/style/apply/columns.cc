// The multi-column and fragmentation family: column counts, widths, spans and rules, the break properties and
// widows and orphans.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/util/numbers.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using S = ComputedStyle;

// The count may come as keyword text or as a number, and both forms end in the same field. An
// empty field means auto.
void column_count(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (*text == "auto") {
      a.style.column_count.reset();
    } else if (const auto count = parse_u32(*text)) {
      // Text that is neither auto nor an unsigned integer leaves the earlier count.
      a.style.column_count = *count;
    }
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.column_count = float_to_count(number->value);
  }
}

// A value that converts to px is tried first. Of the rest only the keyword auto has an effect, and
// it empties the field.
void column_width(Application& a) {
  if (const auto px = converted_px(a)) {
    a.style.column_width = *px;
  } else if (const std::string* text = a.keyword(); text && *text == "auto") {
    a.style.column_width.reset();
  }
}

void column_span(Application& a) { keyword_or(a, a.style.column_span, css::ColumnSpan::None); }


// The three break properties share one enum type, so a single template serves them, break-inside
// included.
template <css::BreakBetween ComputedStyle::*Field>
void break_between(Application& a) {
  keyword_or(a, a.style.*Field, css::BreakBetween::Auto);
}

// widows and orphans: at least one line.
template <std::uint32_t ComputedStyle::*Field>
void line_count(Application& a) {
  // Stays empty when the value cannot be read, which keeps the field unchanged below.
  std::optional<std::uint32_t> count;
  if (const std::string* text = a.keyword()) {
    count = parse_u32(*text);
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    count = float_to_count(number->value);
  }
  // The floor is applied after either way of reading: 0 becomes 1, and 3 stays 3.
  if (count) a.style.*Field = std::max<std::uint32_t>(*count, 1);
}

// Column rules use the shared line and colour templates, each bound to its own field.
constexpr NamedApplier kAppliers[] = {
    {"column-count", column_count},
    {"column-width", column_width},
    {"column-span", column_span},
    {"column-rule-width", line_width<&S::column_rule_width>},
    {"column-rule-style", line_style<&S::column_rule_style>},
    {"column-rule-color", color_field<&S::column_rule_color>},
    {"break-before", break_between<&S::break_before>},
    {"break-after", break_between<&S::break_after>},
    {"break-inside", break_between<&S::break_inside>},
    {"widows", line_count<&S::widows>},
    {"orphans", line_count<&S::orphans>},
};

}  // namespace

// A view of the static table above, valid for the whole run.
std::span<const NamedApplier> columns_appliers() { return kAppliers; }

}  // namespace morva::web
