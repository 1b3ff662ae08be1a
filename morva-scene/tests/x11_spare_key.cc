// A keysym bound to a spare key of the X server's keyboard, for the window tests that type with xdotool. Kept in a
// file of its own: Xlib's macros (None, Status, ...) clash with the engine's names.
#include <X11/Xlib.h>

#include <algorithm>

namespace morva::scene {

void bind_spare_key(unsigned long keysym) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  int min_code = 0;
  int max_code = 0;
  XDisplayKeycodes(display, &min_code, &max_code);
  int per_code = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
  for (int code = max_code; code >= min_code && map != nullptr; --code) {
    const KeySym* symbols = map + (code - min_code) * per_code;
    if (std::all_of(symbols, symbols + per_code, [](KeySym s) { return s == NoSymbol; })) {
      KeySym both[2] = {keysym, keysym};
      XChangeKeyboardMapping(display, code, 2, both, 1);
      break;
    }
  }
  if (map != nullptr) XFree(map);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace morva::scene
