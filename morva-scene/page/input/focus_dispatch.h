// Keyboard focus between the nodes of a page: whether a node may take focus, moving and dropping it (the
// form-control states start and end editing, the controls concerned are repainted, and "blur", "focusout",
// "focus" and "focusin" are queued for the next tick), and the element checks that sequential navigation and
// implicit submission use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

// Moves focus to the node `id` names (focus-visible and host-driven as given). A node that may not take focus
// (`is_focusable`), a text that is not a node id, or a page without documents changes nothing. Focusing the node
// that holds focus already only updates the two flags. Otherwise the previous node gets "blur" and "focusout"
// (related: the new one) and the new one "focus" and "focusin" (related: the previous one, if any).
void dispatch_focus_event(PageInput& page, std::string_view id, bool focus_visible, bool host_driven);

// Host-driven blur: only when `id` names the node that holds focus; it loses focus and editing, and gets "blur"
// and "focusout" without a related target.
void dispatch_blur_event(PageInput& page, std::string_view id);

// The node may take focus: a live element that neither it nor an ancestor hides or makes inert, not a disabled
// control, and with a tabindex (any value) or focusable by its kind.
[[nodiscard]] bool is_focusable(const web::ViewDocument& document, const web::FormControlStates& states,
                                web::NodeId id);
// `node` keeps `target` from taking focus: it is missing, carries "hidden" or "inert", or is display:none; for the
// target itself also anything but visibility:visible.
[[nodiscard]] bool is_hidden_or_inert(const web::ViewDocument& document, web::NodeId target, web::NodeId node);
// The "tabindex" attribute trimmed and read as a signed 32-bit decimal integer; none when absent or not one.
[[nodiscard]] std::optional<std::int32_t> tabindex_value(const web::ViewNode& node);
// Focusable without a tabindex: interactive form controls, summary, iframe, object, embed, video and audio with
// controls, a with an href, and editing hosts (contenteditable empty, "true" or "plaintext-only").
[[nodiscard]] bool is_natively_focusable(const web::ViewDocument& document, const web::FormControlStates& states,
                                         web::NodeId id, const web::ViewNode& node);

// An input whose type (default "text") is none of the button, checkbox, colour, file, hidden, image, radio, range,
// reset and submit types: a field that blocks implicit submission when a form has more than one.
[[nodiscard]] bool is_text_entry_input(const web::ViewDocument& document, web::NodeId id);
// A button whose type is neither "button" nor "reset" (a missing type counts as neither), or an input of type
// "submit" or "image".
[[nodiscard]] bool is_submit_button(const web::ViewDocument& document, web::NodeId id);

// Rebuilds the control's paint records and notes it for the next commit when they changed.
void refresh_form_control_paint(PageInput& page, web::NodeId id);

// The host's and agents' change: writes the value into the control and queues "change" carrying it.
void dispatch_change_event(PageInput& page, std::string_view id, std::string value);

// A node id an agent named; fails with "invalid node id "<text>": expected a numeric ViewDocument id".
[[nodiscard]] base::Result<web::NodeId> parse_agent_node_id(std::string_view text);

}  // namespace morva::scene
