/*
 * Resolves a declaration by three routes in a fixed order: CSS-wide keyword, shorthand expander,
 * longhand parser. The registry is asked about the name once, up front, and the later branches
 * only test which of the two pointers was set. Entry names from the registry, not the caller's
 * text, become the keys for wide keywords and longhands.
 */
#include "morva-web/style/values/expansion.h"

#include <spdlog/logger.h>

#include <optional>

#include "morva-base/log.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

spdlog::logger& properties_log() {
  // The logger is looked up on the first call only. Initialisation of a function-local static is
  // thread-safe, so concurrent first calls need no lock here.
  static spdlog::logger& logger = base::logger(kPropertiesLogger);
  return logger;
}

std::optional<PropertyValue> css_wide_keyword(std::string_view trimmed) {
  if (trimmed == "inherit") return PropertyValue{PropertyValue::Inherit{}};
  if (trimmed == "initial") return PropertyValue{PropertyValue::Initial{}};
  if (trimmed == "unset") return PropertyValue{PropertyValue::Unset{}};
  return std::nullopt;
}

}  // namespace

LonghandValues expand_css_wide_keyword(const PropertyRegistry& registry, std::string_view name,
                                       std::string_view value) {
  spdlog::logger& log = properties_log();
  const std::string_view trimmed = trim_white_space(value);
  const ShorthandEntry* shorthand = registry.find_shorthand(name);
  // A shorthand match wins, so at most one of the two pointers is non-null.
  const LonghandEntry* longhand = shorthand != nullptr ? nullptr : registry.find_longhand(name);

  // Tested before any parser runs, so an expander or longhand parser is not handed a value that is
  // just "inherit", "initial" or "unset".
  if (const auto keyword = css_wide_keyword(trimmed)) {
    LonghandValues values;
    if (shorthand != nullptr) {
      for (const std::string_view target : shorthand->longhands) values.insert(target, *keyword);
    } else if (longhand != nullptr) {
      values.insert(longhand->name, *keyword);
    } else {
      log.debug("Unknown property for wide keyword: '{}'", name);
    }
    return values;
  }
  if (shorthand != nullptr) {
    if (auto values = shorthand->expand(trimmed)) return std::move(*values);
    log.debug("Failed to parse shorthand '{}': '{}'", name, value);
    return {};
  }
  if (longhand != nullptr) {
    LonghandValues values;
    if (auto parsed = longhand->parse(trimmed)) {
      values.insert(longhand->name, std::move(*parsed));
    } else {
      log.debug("Failed to parse longhand '{}': '{}'", name, value);
    }
    return values;
  }
  log.debug("Unknown CSS property: '{}'", name);
  return {};
}

}  // namespace morva::web
