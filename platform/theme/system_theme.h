// Whether the desktop asks apps for a light appearance: the Linux stand-in for the per-user personalisation
// value that says whether apps use the light theme.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Reads the desktop's colour-scheme hints: GTK_THEME naming a ":dark" variant, or a "-dark" theme name, means
// dark. Anything unreadable or unset answers light, as an unreadable setting does.
[[nodiscard]] bool apps_use_light_theme();

// The rule on one GTK_THEME value (nothing: unset).
[[nodiscard]] bool light_from_gtk_theme(const std::optional<std::string_view>& gtk_theme);

}  // namespace platform
