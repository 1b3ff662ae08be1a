// Diagnostic switches: environment variables read once, on first use, each with its own rule for "on".
#pragma once

#include <optional>
#include <string_view>

namespace morva::scene {

enum class SwitchRule {
  OneOrTrue,     // exactly "1", or "true" in any ASCII case
  AnyValue,      // set to any valid UTF-8 value, the empty one included
  NotFalsy,      // set, and not empty, "0" or "false" in any ASCII case (not trimmed)
  SetAtAll,      // set, whatever the value
};

// Whether a variable with this value (nothing: unset) turns a switch of this rule on.
[[nodiscard]] bool switch_is_on(SwitchRule rule, const std::optional<std::string_view>& value);

[[nodiscard]] bool debug_outlines_enabled();       // MORVA_DEBUG_OUTLINES
[[nodiscard]] bool web_resource_timing_enabled();  // MORVA_WEB_RESOURCE_TIMING
[[nodiscard]] bool frame_timing_switch_enabled();  // MORVA_FRAME_TIMING
[[nodiscard]] bool web_input_trace_enabled();      // MORVA_WEB_INPUT_TRACE
[[nodiscard]] bool web_dispatch_trace_enabled();   // MORVA_WEB_DISPATCH_TRACE

}  // namespace morva::scene
