// The debug-trace switches of the DOM bridge, each read from the environment once per process.
#pragma once

#include <optional>
#include <string>

namespace morva::js {

// MORVA_FOCUS_TRACE: off when unset, empty, "0" or "false" in any ASCII case.
[[nodiscard]] bool focus_trace_enabled();
// MORVA_LAYOUT_READ_TRACE and MORVA_LAYOUT_DIRTY_TRACE: off when unset, empty, "0", "false", "FALSE", "off" or
// "OFF" (so "False" and "Off" are on).
[[nodiscard]] bool layout_read_trace_enabled();
[[nodiscard]] bool layout_dirty_trace_enabled();

// The rules above for one value (nothing: unset); bytes that are not UTF-8 read as U+FFFD, which is on.
[[nodiscard]] bool focus_trace_value_on(const std::optional<std::string>& value);
[[nodiscard]] bool layout_trace_value_on(const std::optional<std::string>& value);

}  // namespace morva::js
