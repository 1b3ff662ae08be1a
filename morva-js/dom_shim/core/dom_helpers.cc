/*
 * Does the follow-up work of DOM writes: marks layout or computed styles stale, takes focus off
 * removed nodes and queues mutation records, alongside tree walks, small parsers and name tests.
 * The page's shared records come in through PageDomState and the tree as a document, which many
 * functions accept as null. The three functions that queue a single change share one path: return
 * when no observer is registered, build the ancestor chain, borrow the observers' state, queue the
 * records, then queue their delivery. Calls around a removal or move come in two halves: the focus
 * test and the old siblings are taken before the change, the focus clearing and the move records
 * after it.
 */
#include "morva-js/dom_shim/core/dom_helpers.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/mutation_delivery.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/dom_api/inline_style_write.h"
#include "morva-web/runtime/dom_api/write_style.h"

namespace morva::js {

namespace {

// The logger is looked up on the first call and the reference kept for later ones.
spdlog::logger& helpers_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim");
  return logger;
}

// An exact, case-sensitive comparison: callers whose names may come in mixed case must lower them
// first, as the attribute and style functions below do.
template <std::size_t N>
bool listed(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Layout of the page changes with these inline-style properties (beyond the numbered classes below).
constexpr std::string_view kLayoutProperties[] = {
    "box-sizing",        "aspect-ratio",      "font",           "border",
    "border-top",        "border-right",      "border-bottom",  "border-left",
    "grid-auto-flow",    "grid-auto-columns", "grid-auto-rows", "grid-column",
    "grid-column-start", "grid-column-end",   "grid-row",       "grid-row-start",
    "grid-row-end",      "grid-area",
};
// These move boxes without laying them out again.
constexpr std::string_view kTransformProperties[] = {"transform", "transform-origin", "translate", "rotate", "scale"};

// The ancestors of a node through live and detached parents, nearest first, as texts.
std::vector<std::string> ancestor_texts(const web::ViewDocument* document, NodeId id) {
  std::vector<std::string> chain;
  if (document == nullptr) return chain;
  NodeId top = id;
  // After the loop `top` is the highest node reached, or `id` itself when it has no parent. So the
  // chain of the live root holds just the document entry, and the chain of a detached subtree ends
  // at that subtree's top without one.
  for (auto up = document->parent_of_any(id); up; up = document->parent_of_any(*up)) {
    chain.push_back(std::to_string(*up));
    top = *up;
  }
  // A connected node has the document above its root element.
  if (top == document->root && document->contains(top)) chain.emplace_back(kDocumentTarget);
  return chain;
}

std::vector<std::string> id_texts(std::span<const NodeId> ids) {
  std::vector<std::string> texts;
  texts.reserve(ids.size());
  for (const NodeId id : ids) texts.push_back(std::to_string(id));
  return texts;
}

std::string focus_text(std::optional<NodeId> focus) {
  return focus ? fmt::format("Some({})", *focus) : std::string("None");
}

}  // namespace

bool reflected_attribute_names(std::string_view name) {
  static constexpr std::string_view kRelevant[] = {
      "class",    "id",       "style", "hidden", "disabled", "checked", "selected", "open",
      "readonly", "required", "type",  "href",   "dir",      "role",    "value",    "placeholder",
      "size",     "src",      "width", "height", "rows",     "cols",    "colspan",  "rowspan",
  };
  const std::string lower = base::ascii_lowercase(name);
  // Tested before the prefix rule, which would otherwise turn these two markers away with the rest
  // of the data- attributes.
  if (lower == "data-dnd-dragging" || lower == "data-dnd-placeholder") return true;
  if (lower.starts_with("data-") || lower.starts_with("aria-")) return false;
  return listed(lower, kRelevant);
}

void note_style_property_change(PageDomState& page, std::string_view property, std::source_location caller) {
  // " Width " is looked up as "width". Lowering a custom property's name loses nothing here, since
  // only its "--" prefix is examined.
  const std::string name = base::ascii_lowercase(base::trim_white_space(property));
  if (name.empty() || !page.layout_read) return;
  // A custom property can reach layout through any var() that reads it: the next read flushes.
  if (name.starts_with("--") || listed(name, kTransformProperties)) {
    mark_layout_rects_stale(*page.layout_read->borrow_mut(), caller);
    return;
  }
  if (listed(name, kLayoutProperties) || web::changes_layout(web::property_id_from_name(name))) {
    mark_layout_dirty(*page.layout_read->borrow_mut(), caller);
    return;
  }
  // A change that leaves layout as it is still changes computed values (a color reaches the descendants): the
  // cached ones are read again, without a flush.
  page.layout_read->borrow_mut()->computed_styles.clear();
  web::advance_computed_style_count();
}

void add_shim_stylesheet(PageDomState& page, std::string_view text) {
  // A blank text leaves no trace: it is not kept among the sheet texts and adds no rules.
  if (base::trim_white_space(text).empty()) return;
  page.style_sheet_texts.emplace_back(text);
  std::vector<ShimRule> rules = parse_shim_stylesheet(text, page.shim_parser_width);
  for (const ShimRule& rule : rules) {
    // Selectors are matched piece by piece and whole: "HTML, .card" counts because of its first
    // piece, while ":root.dark" does not.
    const std::string selectors = base::ascii_lowercase(rule.selector);
    for (std::string_view piece : base::split_at(selectors, ',')) {
      piece = base::trim_white_space(piece);
      if (piece != ":root" && piece != "html" && piece != "*") continue;
      for (const ShimDeclaration& declaration : rule.declarations) {
        if (declaration.name.starts_with("--")) page.root_custom_properties[declaration.name] = declaration.value;
      }
      // One matching piece is enough; going on would store the same declarations again for a
      // selector such as ":root, html".
      break;
    }
  }
  // This moves the rules out of the local vector, so the scan for custom properties above has to
  // come first. Appending keeps the sheets' rules in the order the sheets were added.
  page.shim_rules.insert(page.shim_rules.end(), std::make_move_iterator(rules.begin()),
                         std::make_move_iterator(rules.end()));
}

std::pair<float, float> clamp_scroll_position(const LayoutRect& box, float x, float y) {
  const auto finite_or_zero = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  const float width = finite_or_zero(box.width);
  const float height = finite_or_zero(box.height);
  const float scroll_width = finite_or_zero(box.scroll_width);
  const float scroll_height = finite_or_zero(box.scroll_height);
  // A box without a usable client size falls back to its full size: with client_width 0, width 300
  // and scroll_width 1000, the client width is 300 and x may run from 0 to 700.
  const float client_width = finite_or_zero(box.client_width) > 0 ? finite_or_zero(box.client_width) : width;
  const float client_height = finite_or_zero(box.client_height) > 0 ? finite_or_zero(box.client_height) : height;
  const float content_width = scroll_width > 0 ? std::max(scroll_width, client_width) : client_width;
  const float content_height = scroll_height > 0 ? std::max(scroll_height, client_height) : client_height;
  // The floor of 0 keeps the upper bound from dropping below the lower one, which std::clamp
  // requires.
  const float max_x = std::max(content_width - client_width, 0.0f);
  const float max_y = std::max(content_height - client_height, 0.0f);
  const auto clamp = [](float value, float largest) {
    // An infinite offset goes to the start, not to the far end: with a largest offset of 700, 900
    // gives 700 but +infinity gives 0.
    return std::isfinite(value) ? std::clamp(value, 0.0f, largest) : 0.0f;
  };
  return {clamp(x, max_x), clamp(y, max_y)};
}

FocusInSubtree focused_node_in_subtree(const PageDomState& page, const web::ViewDocument* document,
                                       const web::FormControlStates* form_controls, NodeId removed) {
  std::optional<NodeId> focused;
  // The focus record comes first; the control being edited counts only when that record is empty.
  if (const std::optional<NodeId> held = page.focus.borrow()->focused) {
    focused = held;
  } else if (form_controls != nullptr && form_controls->editing) {
    focused = *form_controls->editing;
  }
  // Without a document the answer is "not inside", even when the focused node is the removed one,
  // but the focused node is still reported.
  if (!focused || document == nullptr) return FocusInSubtree{.inside = false, .focused = focused};
  bool inside = *focused == removed;
  // Walks up from the focus instead of down through the removed subtree, so the cost follows the
  // depth of the focused node. The links from the focus to `removed` must still be in place, hence
  // the call before the removal.
  for (const NodeId ancestor : document->ancestors(*focused)) {
    if (inside) break;
    inside = ancestor == removed;
  }
  return FocusInSubtree{.inside = inside, .focused = focused};
}

void clear_focus_after_removal(PageDomState& page, web::FormControlStates* form_controls,
                               const FocusInSubtree& removal) {
  if (!removal.inside || !removal.focused) return;
  {
    auto focus = page.focus.borrow_mut();
    // The focus has moved to another node since the test was made, so that newer focus and the
    // editing state stay as they are. An empty record passes, which covers a removed control that
    // was being edited without holding the recorded focus.
    if (focus->focused && focus->focused != removal.focused) return;
    focus->focused.reset();
    focus->text_entry = false;
  }
  // The focus borrow has ended with the block above, so it is not held while the form controls are
  // called.
  web::advance_computed_style_count();
  if (form_controls != nullptr) form_controls->end_editing(*removal.focused);
  helpers_log().debug("cleared focus because the active element's DOM subtree was removed node={}", *removal.focused);
}

bool observers_registered(const PageDomState& page) {
  // The borrow lasts for this expression only, so the queueing functions can take their mutable
  // borrow afterwards.
  return page.mutation_observers && !page.mutation_observers->borrow()->registrations.empty();
}

void queue_child_list(PageDomState& page, const web::ViewDocument* document, NodeId target,
                      std::span<const NodeId> added, std::span<const NodeId> removed, ChildListSiblings siblings) {
  // Nothing is built (no texts, no ancestor chain) while no observer is registered.
  if (!observers_registered(page)) return;
  // The chain is read from the tree as it stands now and handed on as texts, so later moves cannot
  // alter it.
  const std::vector<std::string> ancestors = ancestor_texts(document, target);
  auto state = page.mutation_observers->borrow_mut();
  queue_child_list_records(*state, std::to_string(target), ancestors, id_texts(added), id_texts(removed),
                           std::move(siblings));
  queue_mutation_delivery(page.realm, *state);
}

ChildListSiblings siblings_in(const web::ViewDocument* document, NodeId parent, NodeId child) {
  ChildListSiblings siblings;
  if (document == nullptr) return siblings;
  const std::vector<NodeId> children = document->children(parent);
  const auto at = std::find(children.begin(), children.end(), child);
  if (at == children.end()) return siblings;
  // With children 4, 7 and 9, the siblings of 7 are "4" and "9"; those of 4 are no previous one
  // and "7".
  if (at != children.begin()) siblings.previous = std::to_string(*(at - 1));
  if (at + 1 != children.end()) siblings.next = std::to_string(*(at + 1));
  return siblings;
}

void queue_move_records(PageDomState& page, const web::ViewDocument* document, std::optional<NodeId> old_parent,
                        NodeId new_parent, NodeId child, ChildListSiblings old_siblings) {
  if (!observers_registered(page)) return;
  const NodeId moved[] = {child};
  // Moving node 7 from parent 3 to parent 5 queues 7 as removed on 3, then 7 as added on 5. The
  // old siblings have to be passed in because the tree no longer shows them.
  if (old_parent) queue_child_list(page, document, *old_parent, {}, moved, std::move(old_siblings));
  // siblings_in looks the child up under its new parent, so this must run after the tree has
  // changed; before that it would find no siblings.
  queue_child_list(page, document, new_parent, moved, {}, siblings_in(document, new_parent, child));
}

void queue_attribute_change(PageDomState& page, const web::ViewDocument* document, NodeId target,
                            std::string_view attribute_name, std::optional<std::string_view> old_value) {
  if (!observers_registered(page)) return;
  const std::vector<std::string> ancestors = ancestor_texts(document, target);
  auto state = page.mutation_observers->borrow_mut();
  // The name is passed on as written; the filter in reflected_attribute_names plays no part in
  // what observers are told.
  queue_attribute_records(*state, std::to_string(target), ancestors, attribute_name, old_value);
  queue_mutation_delivery(page.realm, *state);
}

void queue_character_data_change(PageDomState& page, const web::ViewDocument* document, NodeId target,
                                 std::string_view old_value) {
  if (!observers_registered(page)) return;
  const std::vector<std::string> ancestors = ancestor_texts(document, target);
  // Taken after the ancestor chain is complete and held until delivery is queued, so the records
  // are in the state before delivery is asked for.
  auto state = page.mutation_observers->borrow_mut();
  queue_character_data_records(*state, std::to_string(target), ancestors, old_value);
  queue_mutation_delivery(page.realm, *state);
}

std::string hierarchy_error_text(std::string_view operation, std::string_view parent, std::string_view child) {
  return fmt::format("HierarchyRequestError: {} failed for parent={} child={}", operation, parent, child);
}

bool is_style_element(const web::ViewDocument* document, NodeId id) {
  return document != nullptr && document->is_style_element(id);
}

std::optional<NodeId> find_child_with_tag(const web::ViewDocument& document, NodeId id, std::string_view tag) {
  // Each level's children are tested before the first child's subtree is searched; an explicit stack keeps
  // deep trees off the call stack.
  std::vector<NodeId> pending{id};
  while (!pending.empty()) {
    const NodeId current = pending.back();
    pending.pop_back();
    const std::vector<NodeId> children = document.children(current);
    for (const NodeId child : children) {
      // Returning at once makes a direct child win over a deeper match that comes earlier in the
      // tree: if a first child merely contains the tag and the second child has it, the second
      // child is returned.
      if (document.tag_name(child) == tag) return child;
    }
    // Pushed in reverse because the stack pops from the back: children 4 and 7 go in as 7, 4, so
    // the subtree of 4 is searched first.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return std::nullopt;
}

bool is_script_visible_id(const std::unordered_set<NodeId>& visible, const web::ViewDocument* document,
                          std::string_view html_id) {
  if (document == nullptr || visible.empty()) return true;
  const auto at = document->id_index.find(std::string(html_id));
  // With a visible set in force, an HTML id missing from the index is not visible; without one the
  // early return above answers true even for an unknown id.
  return at != document->id_index.end() && visible.contains(at->second);
}

std::vector<NodeId> child_ids(const web::ViewDocument* document, NodeId id) {
  return document == nullptr ? std::vector<NodeId>{} : document->children(id);
}

std::optional<NodeId> parent_of_any(const web::ViewDocument* document, NodeId id) {
  return document == nullptr ? std::nullopt : document->parent_of_any(id);
}

bool is_root_or_body(const web::ViewDocument* document, std::string_view id) {
  // This compares the text itself, so it holds without a document, while "+0" goes on to be looked
  // up as node 0.
  if (id == "0") return true;
  if (document == nullptr) return false;
  const auto node = parse_node_id(id);
  if (!node) return false;
  const auto tag = document->tag_name(*node);
  return tag == "html" || tag == "body";
}

std::optional<NodeId> first_in_tree_order(const web::ViewDocument& document,
                                          const std::function<bool(NodeId, const web::ViewNode&)>& stop) {
  std::vector<NodeId> work{document.root};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    const web::ViewNode* node = document.node(current);
    // An id the document has no node for is skipped, and nothing below it is visited.
    if (node == nullptr) continue;
    // The node is tested before its children are queued, which gives the pre-order. `node` is read
    // again after the call, so `stop` must not change the tree.
    if (stop(current, *node)) return current;
    work.insert(work.end(), node->children.rbegin(), node->children.rend());
  }
  return std::nullopt;
}

std::optional<std::size_t> preorder_position(const web::ViewDocument& document, NodeId id) {
  std::size_t visited = 0;
  const auto met = first_in_tree_order(document, [&](NodeId current, const web::ViewNode&) {
    // The match itself is not counted: the root is at 0, and if its first child has two children
    // of its own, the root's second child is at 4.
    if (current == id) return true;
    ++visited;
    return false;
  });
  return met ? std::optional<std::size_t>(visited) : std::nullopt;
}

base::Result<std::vector<std::size_t>> parse_rule_path(std::string_view text) {
  std::vector<std::size_t> indices;
  if (base::trim_white_space(text).empty()) return indices;
  for (std::string_view piece : base::split_at(text, '/')) {
    // One leading "+" is accepted, so "+2" reads as 2, while a lone "+" leaves an empty piece and
    // fails.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::size_t value = 0;
    bool ok = !piece.empty();
    for (const char c : piece) {
      // The bound is checked before the multiplication, so value * 10 + 9 still fits in size_t and
      // a long run of digits fails instead of wrapping round. Spaces are not digits, so "0/ 2"
      // fails as well.
      if (!base::is_ascii_digit(c) || value > (SIZE_MAX - 9) / 10) {
        ok = false;
        break;
      }
      value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!ok) return base::fail("Invalid stylesheet rule path " + std::string(text));
    indices.push_back(value);
  }
  return indices;
}

void write_focus_trace(std::string_view operation, std::optional<NodeId> previous, std::optional<NodeId> next,
                       std::string_view reason) {
  // Returns before the texts are formatted, so a focus change costs little while tracing is off.
  if (!focus_trace_enabled()) return;
  base::write_stderr_line(
      fmt::format("[focus-trace] {} prev={} next={} {}", operation, focus_text(previous), focus_text(next), reason));
}

bool is_mouse_event_type(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"wheel",      "click",     "dblclick",  "contextmenu",
                                                "mousedown",  "mouseup",   "mousemove", "mouseenter",
                                                "mouseleave", "mouseover", "mouseout"};
  return listed(type, kTypes);
}

bool is_pointer_event_type(std::string_view type) {
  // "click" is in the mouse family too, so the families overlap and a caller must test each one it
  // cares about instead of stopping at the first match.
  static constexpr std::string_view kTypes[] = {
      "click",       "pointerdown", "pointerup",     "pointermove",       "pointerenter",      "pointerleave",
      "pointerover", "pointerout",  "pointercancel", "gotpointercapture", "lostpointercapture"};
  return listed(type, kTypes);
}

bool is_touch_event_type(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"touchstart", "touchmove", "touchend", "touchcancel"};
  return listed(type, kTypes);
}

bool is_drag_event_type(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"dragstart", "drag", "dragenter", "dragover",
                                                "dragleave", "drop", "dragend"};
  return listed(type, kTypes);
}

std::string script_error_display(std::string_view message) { return "JavaScript error: " + std::string(message); }

}  // namespace morva::js
