// The native Edit commands of the window (its menu or the scene's own), in the menu's numbering.
#pragma once

#include <cstdint>

namespace morva::scene {

enum class EditCommandKind : std::uint8_t { Cut = 0, Copy = 1, Paste = 2, SelectAll = 3 };

}  // namespace morva::scene
