// Whether the desktop asks apps for a light appearance: the Linux stand-in for the per-user personalisation
// value that says whether apps use the light theme.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads the desktop's colour-scheme hints, first GTK_THEME (a ":dark" variant or a "-dark" theme name means
// dark), then GNOME's "color-scheme" setting through `gsettings_program`. Anything unreadable or unset answers
// light, as an unreadable setting does. Runs a child process: call it from a worker.
[[nodiscard]] bool apps_use_light_theme(const std::string& gsettings_program = "gsettings");

// The rule on one GTK_THEME value (nothing: unset).
[[nodiscard]] bool light_from_gtk_theme(const std::optional<std::string_view>& gtk_theme);

// The rule on what `gsettings get org.gnome.desktop.interface color-scheme` printed: "'prefer-dark'" is dark,
// "'prefer-light'" and "'default'" are light; anything else is no answer.
[[nodiscard]] std::optional<bool> light_from_color_scheme_setting(std::string_view printed);

// Runs `program get org.gnome.desktop.interface color-scheme` and returns what it printed; nothing when it
// cannot be started or does not end with status 0.
[[nodiscard]] std::optional<std::string> read_color_scheme_setting(const std::string& program);

}  // namespace platform
