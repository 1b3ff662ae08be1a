// The page's event dispatch: one record through the capture, target and bubble phases, then the two default
// actions that belong to the dispatcher itself (toggling a details element and following a link). The path comes
// from the live document's parent links, never from a script walk; listeners are reached only through the
// `ListenerSide`, so the same dispatch serves a page with a script engine and one without.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/events/listener_side.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

class PageInput;

// Types whose dispatch counts as user input (a script may then move focus away from a text entry): those
// beginning with "pointer", "mouse", "key", "touch", "drag" or "composition", and "wheel", "click", "dblclick",
// "contextmenu", "drop", "input" and "change".
[[nodiscard]] bool is_user_input_event_type(std::string_view type);

// A node id the document holds, live or detached; false without a document.
[[nodiscard]] bool is_known_node_id(const web::ViewDocument* document, std::string_view id);

// What a target text resolves to on the script side: a known node id an element, "document" and "window" the
// globals, anything else null.
[[nodiscard]] ScriptTarget script_target_of(const web::ViewDocument* document, std::string_view target);
// The record's related target as `script_target_of` resolves it; none when the record names none or it resolves
// to null.
[[nodiscard]] std::optional<ScriptTarget> related_script_target_of(const web::ViewDocument* document,
                                                                   const js::DomEventRecord& record);

// The propagation path of a target, target first: a node id with its ancestors nearest first (none without a
// document), then the document and the window; "document" gives the document and the window, "window" the window
// alone, and any other text itself, the document and the window.
void build_event_path(const web::ViewDocument* document, std::string_view target, std::vector<PathEntry>& path);

// The text of a path entry: a node id in decimal (written into `buffer`), the target text, "document" or
// "window".
[[nodiscard]] std::string_view path_entry_name(const PathEntry& entry, std::string_view target, char (&buffer)[12]);

// Dispatches one record: true when its default is allowed (no listener prevented a cancelable event), then the
// details toggle and link activation of an allowed click. Fails with "failed to build JS event: " and the side's
// message when the script event cannot be built; no listener runs then. `user_input_dispatch_active` is set for
// the span of a user-input record and restored on every way out.
[[nodiscard]] base::Result<bool> dispatch_event(PageInput& page, ListenerSide& side, const js::DomEventRecord& record);

// A click's details default: the nearest summary at or above the node, when it is the first summary child of a
// details element, toggles that element's "open" attribute and queues "toggle" for it (not bubbling, not
// cancelable). True when the attribute changed.
bool toggle_details_for_click(PageInput& page, web::NodeId target);

// A click's link default (main button, no modifier): the nearest a element with an href at or above the node,
// unless it targets another browsing context or downloads; a fragment navigates within the document and pushes
// one history entry, a "javascript:" URL does nothing, anything else becomes a pending navigation.
void activate_link_for_click(PageInput& page, web::NodeId target, const js::DomEventRecord& record);

// A click's file-input default: an enabled `input type=file` asks the window for files (`pending_file_pick`,
// with its accept text and whether it takes several). False for any other node.
bool request_file_pick_for_click(PageInput& page, web::NodeId target);

// The URL a pending navigation of a page at `page_url` loads: its text resolved against the page's URL. Whether
// the page may open it is left to the window's navigation entry.
[[nodiscard]] base::Result<std::string> resolve_link_navigation(std::string_view page_url, std::string_view text);

}  // namespace morva::scene
