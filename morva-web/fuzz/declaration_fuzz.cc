// Declaration expansion through the property registry. Input: a property name, a NUL, the value text. A name
// the registry does not know picks one of its names from its first two bytes, so every input reaches a parser
// or expander. What must hold: a declaration sets only longhands of the name it was written under; each
// longhand value written back as CSS text reads again through that longhand's parser and writes the same text
// (except a longhand's initial value, which a shorthand sets for what it leaves out and which the longhand's
// own parser need not take: 'border-left: 2px dashed' sets the colour to currentcolor; a value held as text
// until its var() references are substituted; and a part of a shorthand that no slot reads, which the shorthand
// keeps as text in a slot left open and the longhand's applier then ignores: 'border-left: 2pq dashed' puts
// "2pq" in the colour; and a negative factor of the flex shorthand, which does not check the sign the
// flex-grow and flex-shrink parsers check);
// the cascade-time expansion and the text expansion of the same declaration run to the end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/values/expansion.h"
#include "morva-web/style/values/registry.h"

namespace {

using morva::web::PropertyRegistry;
using morva::web::PropertyValue;
using morva::fuzz::check;

// Every name of the registry, sorted, so that an index picks the same name on every run.
const std::vector<std::string_view>& all_names(const PropertyRegistry& registry) {
  static const std::vector<std::string_view> names = [&] {
    std::vector<std::string_view> list;
    for (const auto& [name, entry] : registry.longhands) list.push_back(name);
    for (const auto& [name, entry] : registry.shorthands) list.push_back(name);
    std::sort(list.begin(), list.end());
    return list;
  }();
  return names;
}

std::string_view pick_name(const PropertyRegistry& registry, std::string_view written) {
  if (written.empty() || registry.find_longhand(written) || registry.find_shorthand(written)) return written;
  const auto& names = all_names(registry);
  const unsigned index = static_cast<unsigned char>(written[0]) * 256u +
                         (written.size() > 1 ? static_cast<unsigned char>(written[1]) : 0u);
  return names[index % names.size()];
}

bool negative_flex_factor(std::string_view shorthand, const PropertyValue& value) {
  const auto* number = value.get_if<PropertyValue::Number>();
  return shorthand == "flex" && number != nullptr && number->value < 0.0f;
}

bool wide_keyword(const PropertyValue& value) {
  return value.get_if<PropertyValue::Inherit>() || value.get_if<PropertyValue::Initial>() ||
         value.get_if<PropertyValue::Unset>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = morva::fuzz::split_parts(morva::fuzz::as_text(data, size));
  const PropertyRegistry& registry = morva::web::shared_property_registry();
  const std::string_view name = pick_name(registry, parts[0]);
  const std::string_view value = parts.size() > 1 ? parts[1] : std::string_view{};

  const auto longhands = morva::web::expand_css_wide_keyword(registry, name, value);
  const auto* shorthand = registry.find_shorthand(name);
  for (const auto& [longhand, parsed] : longhands) {
    if (shorthand) {
      check(std::find(shorthand->longhands.begin(), shorthand->longhands.end(), longhand) !=
                shorthand->longhands.end(),
            "a shorthand sets only its own longhands", name, longhand);
    } else {
      check(longhand == name, "a longhand sets only itself", name, longhand);
    }
    const auto* entry = registry.find_longhand(longhand);
    check(entry != nullptr, "every longhand set is in the registry", longhand);
    if (wide_keyword(parsed) || parsed == entry->initial || negative_flex_factor(name, parsed)) continue;
    const auto* text = parsed.get_if<PropertyValue::Keyword>();
    if (text && text->text.find("var(") != std::string::npos) continue;
    const std::string written = morva::web::serialize_property_value(parsed);
    const auto again = entry->parse(written);
    if (!again && shorthand && text) continue;
    if (!again) morva::fuzz::fail("a longhand value written back reads again", longhand, written);
    const std::string rewritten = morva::web::serialize_property_value(*again);
    check(rewritten == written, "a longhand value written back reads as the same value", written, rewritten);
  }

  const auto pairs = morva::web::expand_shorthand(registry, name, value);
  check(!pairs.empty(), "the text expansion of a declaration is never empty");
  (void)morva::web::expand_declaration(registry, name, value, {});
  (void)morva::web::split_important(value);
  return 0;
}
