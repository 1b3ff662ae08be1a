// The shapes of the window's mouse cursor that a page can ask for: the CSS cursor keywords one to one, and the
// three a drag in progress shows besides (no-drop, copy, alias).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-css/values/keywords.h"

namespace morva::scene {

#define MORVA_SCENE_CURSOR_ICONS(X)                                                                            \
  X(Default, "default") X(Pointer, "pointer") X(Text, "text") X(Move, "move") X(NotAllowed, "not-allowed")     \
  X(Wait, "wait") X(Crosshair, "crosshair") X(Help, "help") X(ColResize, "col-resize")                         \
  X(RowResize, "row-resize") X(NResize, "n-resize") X(SResize, "s-resize") X(EResize, "e-resize")              \
  X(WResize, "w-resize") X(NeResize, "ne-resize") X(NwResize, "nw-resize") X(SeResize, "se-resize")            \
  X(SwResize, "sw-resize") X(Grab, "grab") X(Grabbing, "grabbing") X(ZoomIn, "zoom-in") X(ZoomOut, "zoom-out") \
  X(NoDrop, "no-drop") X(Copy, "copy") X(Alias, "alias")

enum class CursorIcon : std::uint8_t {
#define MORVA_SCENE_CURSOR_ICON(name, text) name,
  MORVA_SCENE_CURSOR_ICONS(MORVA_SCENE_CURSOR_ICON)
#undef MORVA_SCENE_CURSOR_ICON
};

// The CSS name of the shape ("not-allowed", "zoom-in", ...).
[[nodiscard]] std::string_view cursor_icon_name(CursorIcon icon);

// The icon of a CSS cursor keyword; none for auto and none, which have no shape of their own.
[[nodiscard]] std::optional<CursorIcon> cursor_icon_for_style(css::CursorKind cursor);

}  // namespace morva::scene
