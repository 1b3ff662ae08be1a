// The small decisions the DOM natives share: which attribute and inline-style writes invalidate layout, how a
// removal takes focus away, how child-list changes reach mutation observers, the shim's root custom properties,
// scroll clamping, rule paths, tree walks and the event-name families. Plain functions over the page's records,
// each borrowing a shared record only for its own call. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/host_fns/observers.h"

namespace morva::web {
class FormControlStates;
class ViewDocument;
struct ViewNode;
}  // namespace morva::web

namespace morva::js {

struct PageDomState;

// Whether a change of this attribute can change layout (compared in ASCII lower case): the drag-and-drop
// markers, none of the other data- and aria- attributes, and the attributes that style or size an element.
[[nodiscard]] bool reflected_attribute_names(std::string_view name);

// After an inline-style write of `property`: a transform or a custom property may move boxes (the next read
// flushes, no new epoch), a property that lays boxes out starts a new layout epoch, and paint-only properties
// change nothing.
void note_style_property_change(PageDomState& page, std::string_view property,
                                std::source_location caller = std::source_location::current());

// Keeps a page style text for the shim: its rules join the shim's cascade, and the custom properties of rules
// for ":root", "html" or "*" the root custom-property map (a later value replacing an earlier one).
void add_shim_stylesheet(PageDomState& page, std::string_view text);

// A requested scroll offset clamped to the box's scrollable range; non-finite values give 0.
[[nodiscard]] std::pair<float, float> clamp_scroll_position(const LayoutRect& box, float x, float y);

// Whether a removal of `removed` takes the focus (or the control being edited) with it, and that node.
struct FocusInSubtree {
  bool inside = false;
  std::optional<NodeId> focused;
  friend bool operator==(const FocusInSubtree&, const FocusInSubtree&) = default;
};
[[nodiscard]] FocusInSubtree focused_node_in_subtree(const PageDomState& page, const web::ViewDocument* document,
                                                     const web::FormControlStates* form_controls, NodeId removed);
// After the removal: clears the focus record (and ends editing) when the focus went with the subtree.
void clear_focus_after_removal(PageDomState& page, web::FormControlStates* form_controls,
                               const FocusInSubtree& removal);

// Whether mutation observers are registered on the page (so ids in their records must stay usable); without
// one the queueing below builds nothing.
[[nodiscard]] bool observers_registered(const PageDomState& page);

// Queues a childList record on `target` for the page's mutation observers (ancestors through live and detached
// parents).
void queue_child_list(PageDomState& page, const web::ViewDocument* document, NodeId target,
                      std::span<const NodeId> added, std::span<const NodeId> removed, ChildListSiblings siblings = {});
// The siblings of `child` under `parent` as they stand, for a record; none where the child is not found there.
[[nodiscard]] ChildListSiblings siblings_in(const web::ViewDocument* document, NodeId parent, NodeId child);
// The records of a move (appendChild, insertBefore, remove): as the DOM queues them, a removal record on the old
// parent (with `old_siblings`, the child's siblings there before the move), then an addition record on the new
// one with its siblings now, also when both are the same parent; only the addition when the child had no parent.
void queue_move_records(PageDomState& page, const web::ViewDocument* document, std::optional<NodeId> old_parent,
                        NodeId new_parent, NodeId child, ChildListSiblings old_siblings = {});
// An attribute write, of any name, for the page's mutation observers; `old_value` none when it was absent.
void queue_attribute_change(PageDomState& page, const web::ViewDocument* document, NodeId target,
                            std::string_view attribute_name, std::optional<std::string_view> old_value = std::nullopt);
// A write to a text or comment node's data, with the data it had.
void queue_character_data_change(PageDomState& page, const web::ViewDocument* document, NodeId target,
                                 std::string_view old_value);

// "HierarchyRequestError: <operation> failed for parent=<parent> child=<child>".
[[nodiscard]] std::string hierarchy_error_text(std::string_view operation, std::string_view parent,
                                               std::string_view child);

[[nodiscard]] bool is_style_element(const web::ViewDocument* document, NodeId id);
// The first element named `tag` among the node's children, else in each child's subtree in child order.
[[nodiscard]] std::optional<NodeId> find_child_with_tag(const web::ViewDocument& document, NodeId id,
                                                        std::string_view tag);
// Whether getElementById may return the element an HTML id names: yes without a document or a visible set.
[[nodiscard]] bool is_script_visible_id(const std::unordered_set<NodeId>& visible, const web::ViewDocument* document,
                                        std::string_view html_id);
[[nodiscard]] std::vector<NodeId> child_ids(const web::ViewDocument* document, NodeId id);
[[nodiscard]] std::optional<NodeId> parent_of_any(const web::ViewDocument* document, NodeId id);
// Whether the text is "0" or names the html or body element.
[[nodiscard]] bool is_root_or_body(const web::ViewDocument* document, std::string_view id);

// Walks the live tree from the root in pre-order until `stop(id, node)` answers true; the node it stopped at.
[[nodiscard]] std::optional<NodeId> first_in_tree_order(
    const web::ViewDocument& document, const std::function<bool(NodeId, const web::ViewNode&)>& stop);

// The number of live nodes a pre-order walk from the root visits before `id`; nothing when it is not met.
[[nodiscard]] std::optional<std::size_t> preorder_position(const web::ViewDocument& document, NodeId id);

// "0/2" -> {0, 2}; blank -> {}; a piece that is not a decimal number -> "Invalid stylesheet rule path <text>".
[[nodiscard]] base::Result<std::vector<std::size_t>> parse_rule_path(std::string_view text);

// One "[focus-trace] <operation> prev=<focus> next=<focus> <reason>" line while MORVA_FOCUS_TRACE is on; a
// focus reads "None" or "Some(<id>)".
void write_focus_trace(std::string_view operation, std::optional<NodeId> previous, std::optional<NodeId> next,
                       std::string_view reason);

// The event types whose event objects carry mouse, pointer, touch or drag fields.
[[nodiscard]] bool is_mouse_event_type(std::string_view type);
[[nodiscard]] bool is_pointer_event_type(std::string_view type);
[[nodiscard]] bool is_touch_event_type(std::string_view type);
[[nodiscard]] bool is_drag_event_type(std::string_view type);

// How a script error is shown: "JavaScript error: " and its message.
[[nodiscard]] std::string script_error_display(std::string_view message);

}  // namespace morva::js
