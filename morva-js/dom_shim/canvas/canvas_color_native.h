// Canvas: the native half of the page's canvas API.
// The colour native: a CSS colour text as the four channels the canvas script half draws with and serialises.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// "[r,g,b,a]" for one CSS colour (white space around it allowed, nothing else), or "null". r, g and b are the
// sRGB bytes over 255. The alpha is the one the text states, at 32-bit float precision, for named, hex, rgb(),
// rgba(), hsl(), hsla() and hwb() colours, so that 'rgba(0,0,0,0.5)' keeps exactly 0.5; for the other notations
// (and an alpha of `none`) it is the alpha byte over 255. The text is read once, by the colour grammar; a colour
// with no bytes (currentcolor) is "null".
[[nodiscard]] std::string canvas_color_answer(std::string_view text);

// Registers `__morva_canvasColor` (text) -> the answer above. It holds no state.
[[nodiscard]] base::Result<void> install_canvas_color_native(EngineRealm& realm);

}  // namespace morva::js
