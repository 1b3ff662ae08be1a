// Revealing the window: at the first resume, or later on request for an app launched in the background, whose
// window stays hidden until something asks for it (a sign-in broker request, say).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

// MORVA_ZUNO_BACKGROUND_LAUNCH is exactly "1".
[[nodiscard]] bool background_launch_mode();
[[nodiscard]] bool background_launch_from(const std::optional<std::string_view>& value);

// Asks the UI thread to reveal the window, from any thread: the request is set, then the loop woken.
void request_window_reveal();
// The UI thread's side: true once per request.
[[nodiscard]] bool take_window_reveal_request();

}  // namespace morva::scene
