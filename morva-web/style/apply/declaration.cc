#include "morva-web/style/apply/declaration.h"

#include <algorithm>

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {
namespace {

using Kind = PropertyValue::Kind;

void apply_font_size_unclamped(css::ComputedStyle& style, const PropertyValue& value, float base_size,
                               Viewport viewport) {
  switch (value.kind()) {
    case Kind::Length: {
      const auto& length = *value.get_if<css::Length>();
      style.font.size = length_px(length.unit, length.value, base_size, viewport);
      return;
    }
    case Kind::Percentage: style.font.size = base_size * value.get_if<PropertyValue::Percentage>()->value / 100.0f; return;
    case Kind::Number: style.font.size = value.get_if<PropertyValue::Number>()->value; return;
    case Kind::Calc:
      if (const auto px = eval_calc_px(value.get_if<PropertyValue::Calc>()->tree, base_size, viewport)) {
        style.font.size = *px;
      }
      return;
    case Kind::Clamp:
      if (const auto px = eval_clamp_px(*value.get_if<PropertyValue::Clamp>(), base_size, viewport)) {
        style.font.size = *px;
      }
      return;
    case Kind::Inherit: style.font.size = base_size; return;
    case Kind::Keyword: {
      // The relative sizes step by the ratio CSS Fonts suggests between adjacent sizes.
      constexpr float kSizeStep = 1.2f;
      const std::string_view keyword = value.get_if<PropertyValue::Keyword>()->text;
      if (keyword == "larger") style.font.size = base_size * kSizeStep;
      if (keyword == "smaller") style.font.size = base_size / kSizeStep;
      return;
    }
    default: return;
  }
}

}  // namespace

void apply_font_size(css::ComputedStyle& style, const PropertyValue& value, float base_size, Viewport viewport) {
  apply_font_size_unclamped(style, value, base_size, viewport);
  // Only calc() and clamp() can get here negative (the parser drops negative literals); they clamp to 0.
  style.font.size = std::max(style.font.size, 0.0f);
}

void apply_declaration(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                       const css::ComputedStyle* parent, float font_size, Viewport viewport) {
  if (const ApplyHandler apply = property_appliers().find(name)) {
    Application application{style, value, parent, font_size, viewport};
    apply(application);
    return;
  }
  // Shorthands reach here only unexpanded, and their longhands are applied on their own; the registry's other
  // names without an applier are accepted without effect. So are the flex, animation and transition names.
  if (name.starts_with("flex") || name.starts_with("animation") || name.starts_with("transition")) return;
  if (shared_property_registry().find(name) != nullptr) return;
  spdlog::logger& log = base::logger(kApplyLogger);
  if (log.should_log(spdlog::level::warn)) {
    log.warn("unknown CSS property in apply_value — not in HANDLED_PROPERTIES property={}", base::debug_quoted(name));
  }
}

}  // namespace morva::web
