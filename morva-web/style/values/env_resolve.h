// env() substitution: the safe-area insets and the keyboard inset, all "0px" here, or the fallback.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morva::web {

// env() references nested deeper than this (inside fallbacks) become empty text.
inline constexpr std::size_t kMaxEnvNesting = 128;

// env() substitution of `text`; always a new text. Recognised names ("safe-area-inset-top", "-right",
// "-bottom", "-left" and "keyboard-inset-height", exact bytes) give "0px"; others give their fallback,
// substituted in turn, or empty text.
[[nodiscard]] std::string resolve_env(std::string_view text);

}  // namespace morva::web
