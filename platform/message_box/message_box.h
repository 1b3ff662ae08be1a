// A question the user answers Yes or No in a small window of the desktop; without a display the answer is No.
#pragma once

#include <string>

namespace platform {

enum class MessageBoxAnswer { Yes, No };

// Blocks until the user answered. Return and Escape both answer No, so a question is never granted by a stray key;
// a box that cannot be shown (no display, no window system) answers No as well.
[[nodiscard]] MessageBoxAnswer ask_yes_no(const std::string& caption, const std::string& text);

}  // namespace platform
