/*
 * Decides whether environment variables turn diagnostics on. The macro generates one function per
 * variable, which reads it through read_switch, applies the rule in switch_is_on and keeps the
 * answer in a function-local static.
 */
#include "morva-scene/window/loop/diagnostic_switches.h"

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::scene {

bool switch_is_on(SwitchRule rule, const std::optional<std::string_view>& value) {
  if (!value) return false;
  switch (rule) {
    case SwitchRule::SetAtAll:
      return true;
    case SwitchRule::AnyValue:
      return base::is_valid_utf8(*value);
    case SwitchRule::OneOrTrue:
      // "TRUE" and "1" pass, while "yes" and an empty value do not.
      return base::is_valid_utf8(*value) && (*value == "1" || base::equals_ignoring_ascii_case(*value, "true"));
    case SwitchRule::NotFalsy:
      // No UTF-8 check here: "no" or a lone space counts as on.
      return !value->empty() && *value != "0" && !base::equals_ignoring_ascii_case(*value, "false");
  }
  return false;
}

namespace {

bool read_switch(const char* name, SwitchRule rule) {
  const auto raw = base::env_raw(name);
  // The view points into raw, which stays alive until the call returns.
  return switch_is_on(rule, raw ? std::optional<std::string_view>(*raw) : std::nullopt);
}

}  // namespace

// Each switch is read once per process; later changes of the environment have no effect.
#define MORVA_SWITCH(fn, var, rule)                        \
  bool fn() {                                              \
    static const bool on = read_switch(var, SwitchRule::rule); \
    return on;                                             \
  }

// Initialising the static is thread-safe, so concurrent first calls still read the variable once.
MORVA_SWITCH(debug_outlines_enabled, "MORVA_DEBUG_OUTLINES", OneOrTrue)
MORVA_SWITCH(web_resource_timing_enabled, "MORVA_WEB_RESOURCE_TIMING", AnyValue)
MORVA_SWITCH(frame_timing_switch_enabled, "MORVA_FRAME_TIMING", AnyValue)
MORVA_SWITCH(web_input_trace_enabled, "MORVA_WEB_INPUT_TRACE", NotFalsy)
MORVA_SWITCH(web_dispatch_trace_enabled, "MORVA_WEB_DISPATCH_TRACE", SetAtAll)

#undef MORVA_SWITCH

}  // namespace morva::scene
