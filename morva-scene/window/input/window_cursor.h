// The window's mouse cursor for a page's cursor shape: SDL's system cursor where it has one, else the image the
// X cursor theme gives under the CSS name (made an SDL colour cursor), else the nearest system cursor.
#pragma once

#include "morva-scene/page/transfer/cursor_icon.h"

namespace morva::scene {

// Shows the shape on the window's cursor; the cursors made are kept for the process. UI thread only, with SDL's
// video subsystem running.
void show_window_cursor(CursorIcon icon);

}  // namespace morva::scene
