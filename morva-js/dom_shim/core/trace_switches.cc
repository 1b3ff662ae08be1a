/*
 * Turns three environment variables into process-wide booleans: each getter passes the raw value
 * through one of two parsing rules and keeps the answer in a function-local static.
 */
#include "morva-js/dom_shim/core/trace_switches.h"

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::js {

bool focus_trace_value_on(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string text = base::utf8_with_replacement(*value);
  return !(text.empty() || text == "0" || base::equals_ignoring_ascii_case(text, "false"));
}

bool layout_trace_value_on(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string text = base::utf8_with_replacement(*value);
  for (const char* off : {"", "0", "false", "FALSE", "off", "OFF"}) {
    if (text == off) return false;
  }
  return true;
}

bool focus_trace_enabled() {
  // The static is initialised by the first call, which C++ makes thread-safe; later calls return
  // the stored answer, so changing the variable while the process runs has no effect.
  static const bool enabled = focus_trace_value_on(base::env_raw("MORVA_FOCUS_TRACE"));
  return enabled;
}

bool layout_read_trace_enabled() {
  static const bool enabled = layout_trace_value_on(base::env_raw("MORVA_LAYOUT_READ_TRACE"));
  return enabled;
}

bool layout_dirty_trace_enabled() {
  static const bool enabled = layout_trace_value_on(base::env_raw("MORVA_LAYOUT_DIRTY_TRACE"));
  return enabled;
}

}  // namespace morva::js
