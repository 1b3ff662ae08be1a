// The order values (z) of what painting puts above a page: the drag ghost, then form-control popups, then the
// window's overlays, each above everything before it whatever the page's size. A page's own keys stay below
// `PaintOrderIndex::kKeyLimit`; a nested document's keys start from its frame's key, and painting adds a few small
// offsets to a key, so a page with one level of frames inside it paints below `kPageZLimit`.
#pragma once

#include <cstdint>

#include "morva-web/dom/paint_order_index.h"

namespace morva::scene {

// Room above a band for the small offsets painting adds to the values in it.
inline constexpr std::int32_t kOffsetRoom = std::int32_t{1} << 16;

inline constexpr std::int32_t kPageZLimit = 2 * web::PaintOrderIndex::kKeyLimit + kOffsetRoom;

// The drag ghost: its shadow one below, the dragged node's commands replayed from here with their keys added.
inline constexpr std::int32_t kDragGhostZ = kPageZLimit + 1;

// Open popups of form controls, above the ghost and every key replayed onto it.
inline constexpr std::int32_t kPopupZ = kDragGhostZ + web::PaintOrderIndex::kKeyLimit + kOffsetRoom;

// The first value above the popups and what their painting adds to `kPopupZ`.
inline constexpr std::int32_t kAbovePopupsZ = kPopupZ + kOffsetRoom;

}  // namespace morva::scene
