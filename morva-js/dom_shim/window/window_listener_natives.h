// The window's listener natives, over the page's native listener records (listener_registry.h):
//
// - `addEventListener` (type, listener, options) and `removeEventListener` (type, listener, options), set on the
//   window. A listener is a function or an object (its `handleEvent` is called, as the DOM's EventListener
//   callback interface says); anything else is ignored. The options give the capture flag: a boolean itself, an
//   object its `capture` member's truthiness, anything else false; an object's `once` member makes the
//   registration go after its first call. A listener is registered at most once per type and phase; removal with the other phase's
//   flag leaves the registration. The function table keeps a removed listener's function.
// - `__morva_window_listeners` (type): the registrations of the type as JSON rows [id, capture, once], the
//   capture ones first, each phase in registration order; the window's script-side dispatch walks them.
// - `__morva_window_listener` (type, id, capture): the listener of that registration while it is still there,
//   else undefined, so that a listener removed by an earlier one of the same dispatch is not called.
#pragma once

#include "morva-js/dom_shim/window/window_natives.h"

namespace morva::js {

// Gives the four listener entries of the window table their bodies.
void install_window_listener_bodies(BridgeTable<WindowHandles>& table);

}  // namespace morva::js
