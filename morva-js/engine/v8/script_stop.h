// The process's script stop check asked from native code that waits on the UI thread outside any script (see
// `set_script_stop_check` in realm.h): asking it services the window's events, so a window whose page is still
// being built answers the window system, and a close is seen at once.
#pragma once

namespace morva::js {

// Asks the installed check now; whether scripts must stop (then every later script entry fails, as after a check
// that answered true inside a script).
[[nodiscard]] bool poll_script_stop();

}  // namespace morva::js
