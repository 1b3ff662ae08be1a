// The location an app's entry page is shown under in its own URL scheme: the one the app was launched for
// (MORVA_ZUNO_LOCATION_URL), or the scheme's root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

// The location under `scheme` for the launch value `requested`: "/a" and "a" become "scheme:/a", "scheme:/a" is
// kept, anything else (another scheme, a blank value, none) gives "scheme:/". Nothing when the scheme is blank.
[[nodiscard]] std::optional<std::string> app_location(std::string_view scheme,
                                                      std::optional<std::string_view> requested);

}  // namespace morva::scene
