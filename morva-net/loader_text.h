// Small text helpers of the page loader: header-value checks and the durations its log lines show.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace morva::net {

// Every byte is a visible ASCII character, a space or a tab (what a header value must be to be read as text).
[[nodiscard]] bool is_visible_ascii(std::string_view text);

// One decimal in an adaptive unit: seconds ("1.5s") from one second, else ms, µs or ns.
[[nodiscard]] std::string adaptive_duration(std::chrono::duration<double> duration);

// Seconds with a fixed number of decimals ("0.125").
[[nodiscard]] std::string fixed_seconds(std::chrono::duration<double> duration, int decimals);

// The standard reason phrase of a status ("See Other"), empty for an unknown one.
[[nodiscard]] std::string reason_phrase(int status);
// The status code with its reason phrase when it has one ("303 See Other", "299").
[[nodiscard]] std::string status_with_reason(int status);

}  // namespace morva::net
