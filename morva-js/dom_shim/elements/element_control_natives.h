// The element natives behind a form control's live value, selection and checkedness: `__morva_el_getValue`,
// `__morva_el_setValue`, `__morva_el_getSelectionStart`, `__morva_el_getSelectionEnd`,
// `__morva_el_setSelectionRange`, `__morva_el_getChecked`, `__morva_el_setChecked` and
// `__morva_el_resetControl`, over the page's `FormControlStates` (which layout, painting, typing and the
// agent bridge read too).
//
// The store keeps byte offsets into the UTF-8 value; scripts count UTF-16 units, so every offset is converted
// where it crosses, both ways. A script offset between the two units of a character beyond U+FFFF moves back
// to that character's start, as the store's own offsets always lie on characters.
// - getValue answers the value a write or markup gave the control, else "" (the script side then reads the
//   element). setValue stores the text as given; a text entry whose collapsed caret stood at the end of its
//   value keeps it at the end of the new one, any other selection is clamped into it.
// - setSelectionRange (id, start, end, direction): start and end truncated and saturated (NaN and negative
//   values give 0), then clamped to the value; "forward" and "backward" exactly, anything else none. A control
//   without a state is left as it is.
// - Writes rebuild the control's paint at once (when the native holds the mutation layer) and record no
//   document mutation. A missing store warns and answers ""/undefined; a non-id warns on writes only; the
//   selection getters answer 0 without a word.
// - getChecked answers the input's checkedness, apart from its "checked" attribute (the default checkedness).
//   setChecked (id, checked) makes it dirty, unchecks the rest of a checked radio's group, and records a restyle
//   for every control whose checkedness changed. resetControl (id) puts a control's value or checkedness back to
//   its defaults, clean, as a form's reset does.
#pragma once

#include "morva-js/dom_shim/elements/element_natives.h"

namespace morva::js {

// Gives the eight entries of the element table their bodies.
void install_control_value_bodies(BridgeTable<ElementHandles>& table);

}  // namespace morva::js
