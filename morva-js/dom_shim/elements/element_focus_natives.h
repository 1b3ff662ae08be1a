// The element natives behind a script's focus(), blur() and click(): `__morva_el_focus`, `__morva_el_blur`,
// `__morva_el_click` and `__morva_takeFocusEvents`; and `__morva_el_setTarget` (id text, "" for none), which
// makes an element the document's target for :target when the URL's fragment changes.
//
// Focus is kept natively, in the page's focus record. focus() moves it unless the node is gone or a disabled
// control, or unless, outside the dispatch of a user-input event, a menu item holds focus or a text entry would
// lose it to something that is no text entry; every change is appended to the record's pending focus changes. The
// events are not fired here: the script side takes the pending changes with `__morva_takeFocusEvents` when it
// must fire them at once (a focused element being removed), and the page runtime's tick turns what is left into
// queued focus events. `__morva_el_click (id)` only records the node; the tick dispatches it as a full click.
// Script's click() dispatches its event itself and asks with `__morva_el_click (id, "defaults")` for the defaults
// that are the runtime's (a link followed, a details element toggled, a form reset), which the tick runs without
// another event; `__morva_el_click (id, "user-input", on)` marks its dispatch as user input for focus (answering
// the mark it replaced).
//
// None of them throws: a text that is not a node id does nothing, a refused focus only writes its focus-trace
// line (MORVA_FOCUS_TRACE).
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

// Gives the five entries of the element table their bodies.
void install_focus_click_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
