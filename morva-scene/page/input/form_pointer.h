// A press or a drag in a text control: the caret goes to the offset under the pointer, or the selection is
// extended to it from the control's current selection start (a shift-press or a drag).
#pragma once

#include <cstddef>
#include <string_view>

namespace morva::scene {

class PageInput;

// Places the caret of a text-editable control at `offset` (clamped to its value), or extends its selection
// there; true when the selection changed (the control is then repainted).
bool dispatch_form_pointer(PageInput& page, std::string_view id, std::size_t offset, bool extend);

}  // namespace morva::scene
