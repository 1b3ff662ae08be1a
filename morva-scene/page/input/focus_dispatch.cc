/*
 * Moves keyboard focus between nodes and answers which nodes may hold it. A focus request is
 * checked first, then the form-control states switch editing, then page.focus and the flags
 * change, and last the affected controls are repainted and the events queued. Blur follows the
 * same path for a single node. The checks build on each other: is_focusable rules out hidden,
 * inert and disabled nodes before it looks at the tabindex or the element's kind. Borrows of the
 * shared cells are kept in short blocks, because the repaint borrows the same cells again for
 * writing.
 */
#include "morva-scene/page/input/focus_dispatch.h"

#include <spdlog/logger.h>

#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-js/dom_shim/core/trace_switches.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

constexpr std::string_view kFocusLog = "morva_scene::web_page_runtime::focus_dispatch";

// Node 7 gives "Some(7)", no node gives "None".
std::string focus_text(std::optional<web::NodeId> node) {
  return node ? "Some(" + std::to_string(*node) + ")" : std::string("None");
}

void focus_trace(std::string_view operation, std::optional<web::NodeId> previous, std::optional<web::NodeId> next,
                 std::string_view reason) {
  if (!js::focus_trace_enabled()) return;
  base::write_stderr_line("[focus-trace] " + std::string(operation) + " prev=" + focus_text(previous) +
                          " next=" + focus_text(next) + " " + std::string(reason));
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (value == name) return true;
  }
  return false;
}

}  // namespace

void dispatch_focus_event(PageInput& page, std::string_view id, bool focus_visible, bool host_driven) {
  // A text that names no node changes nothing: focus stays where it is and no event is queued.
  const std::optional<web::NodeId> node = web::parse_u32(id);
  if (!node) return;

  std::vector<web::NodeId> repaint;
  bool text_entry = false;
  // Without documents this block is skipped as a whole: nothing is checked and no editing changes,
  // yet focus still moves below, with text_entry false.
  if (page.documents) {
    const auto document = page.documents->document.borrow();
    auto states = page.documents->form_controls.borrow_mut();
    if (!is_focusable(*document, *states, *node)) {
      focus_trace("dispatch_focus_event/rejected", page.focus.borrow()->focused, node,
                  "non-focusable or disabled control");
      base::logger(kFocusLog).trace("dispatch_focus_event: non-focusable or disabled control skipped id={}", id);
      // A refused request leaves focus where it is, but a refused host request also withdraws the
      // mark of an earlier host-driven focus.
      if (host_driven) page.host_driven_focus_node.reset();
      return;
    }
    // Two cases switch editing. Focusing an interactive control makes it the edited one, and the
    // control that set_editing hands back has to be repainted along with it. Focusing anything
    // else, such as a link, ends the editing that was going on and repaints the control that lost
    // it.
    if (web::is_control_interactive(*document, *states, *node)) {
      text_entry = web::is_text_editable(*document, *states, *node);
      if (states->editing == node) {
        // Starting to edit the control being edited would end its editing first: its open list or picker would
        // close and its composition would be lost.
        states->get_mut(*node).focus_visible = focus_visible;
      } else if (const std::optional<web::NodeId> previous = states->set_editing(*node, focus_visible)) {
        repaint.push_back(*previous);
      }
      repaint.push_back(*node);
    } else if (const std::optional<web::NodeId> editing = states->editing) {
      states->end_editing(*editing);
      repaint.push_back(*editing);
    }
  }

  std::optional<web::NodeId> previous;
  bool already = false;
  {
    auto focus = page.focus.borrow_mut();
    // Read before it is overwritten: the events below need the old node as their target and as the
    // related target.
    previous = focus->focused;
    already = previous == node;
    focus->focused = node;
    focus->text_entry = text_entry;
    focus->text_entry_node = node;
  }
  // Focus rules match by the focused node and whether it takes typing.
  web::advance_computed_style_count();
  // Both marks follow the latest request, even when the node had focus already. Focusing it again
  // with focus_visible false therefore removes an earlier focus-visible mark.
  page.focus_visible_node = focus_visible ? node : std::nullopt;
  page.host_driven_focus_node = host_driven ? node : std::nullopt;
  if (already) {
    base::logger(kFocusLog).trace("dispatch_focus_event: already focused id={}", id);
  } else {
    focus_trace("dispatch_focus_event/set", previous, node, "host-driven focus");
  }
  // Comes after the document and form-control borrows have ended, since the repaint takes both for
  // writing.
  for (web::NodeId control : repaint) refresh_form_control_paint(page, control);
  // A repeated focus stops here, with flags and paint up to date but no events.
  if (already) return;

  const std::string target(id);
  // Moving from 4 to 9 queues blur and focusout on 4 with 9 as related, then focus and focusin on
  // 9 with 4 as related. With nothing focused before, just the last two are queued, without a
  // related target.
  if (previous) {
    const std::string left = std::to_string(*previous);
    page.events.push(js::new_blur_event(left, target));
    page.events.push(js::new_focusout_event(left, target));
  }
  const std::optional<std::string> related = previous ? std::optional(std::to_string(*previous)) : std::nullopt;
  page.events.push(js::new_focus_event(target, related));
  page.events.push(js::new_focusin_event(target, related));
}

void dispatch_blur_event(PageInput& page, std::string_view id) {
  const std::optional<web::NodeId> node = web::parse_u32(id);
  if (!node) return;
  {
    auto focus = page.focus.borrow_mut();
    // A blur that arrives after focus has moved on names a node that no longer holds it; acting on
    // it would take focus away from the new one.
    if (focus->focused != node) return;
    focus->focused.reset();
    focus->text_entry = false;
  }
  web::advance_computed_style_count();
  // Each mark is cleared only if it names this node.
  if (page.host_driven_focus_node == node) page.host_driven_focus_node.reset();
  if (page.focus_visible_node == node) page.focus_visible_node.reset();
  focus_trace("dispatch_blur_event/clear", node, std::nullopt, "host-driven blur");
  // Editing ends before the repaint, so that the paint is rebuilt from the state after the blur.
  if (page.documents) page.documents->form_controls.borrow_mut()->end_editing(*node);
  refresh_form_control_paint(page, *node);
  page.events.push(js::new_blur_event(std::string(id), std::nullopt));
  page.events.push(js::new_focusout_event(std::string(id), std::nullopt));
}

bool is_hidden_or_inert(const web::ViewDocument& document, web::NodeId target, web::NodeId node) {
  const web::ViewNode* live = document.node(node);
  if (live == nullptr) return true;
  if (live->attributes.contains("hidden") || live->attributes.contains("inert")) return true;
  // An ancestor with display:none hides everything below it, so this counts for any node on the
  // way up, unlike visibility: a visible child of a hidden parent can still take focus.
  if (live->computed_style->display == css::Display::None) return true;
  // Visibility is inherited, so an ancestor's visibility:hidden matters only through the target's own value.
  return node == target && live->computed_style->visibility != css::Visibility::Visible;
}

bool is_focusable(const web::ViewDocument& document, const web::FormControlStates& states, web::NodeId id) {
  const web::ViewNode* live = document.node(id);
  if (live == nullptr || !live->kind.is_element()) return false;
  if (is_hidden_or_inert(document, id, id)) return false;
  for (web::NodeId ancestor : document.ancestors(id)) {
    if (is_hidden_or_inert(document, id, ancestor)) return false;
  }
  // Comes before the tabindex check, so a disabled button with tabindex 0 is still refused.
  if (web::is_control_disabled(document, states, id)) return false;
  // The presence of a number is what counts, not its size: -1 makes a div focusable here, while
  // "abc" does not parse and adds nothing.
  return tabindex_value(*live).has_value() || is_natively_focusable(document, states, id, *live);
}

std::optional<std::int32_t> tabindex_value(const web::ViewNode& node) {
  const std::optional<std::string_view> value = node.attributes.get("tabindex");
  if (!value) return std::nullopt;
  return web::parse_i32(base::trim_ascii(*value));
}

bool is_natively_focusable(const web::ViewDocument& document, const web::FormControlStates& states, web::NodeId id,
                           const web::ViewNode& node) {
  if (web::is_control_interactive(document, states, id)) return true;
  switch (node.tag.kind()) {
    case web::TagKind::Summary:
    case web::TagKind::Iframe:
    case web::TagKind::Object:
    case web::TagKind::Embed:
      return true;
    case web::TagKind::Video:
    case web::TagKind::Audio:
      // A player without controls is refused at this point; the contenteditable check below is
      // reached just by kinds that have no case of their own.
      return node.attributes.contains("controls");
    case web::TagKind::A:
      return node.attributes.contains("href");
    default:
      break;
  }
  const std::optional<std::string_view> editable = node.attributes.get("contenteditable");
  if (!editable) return false;
  // Case is ignored but spaces are not trimmed: "TRUE" matches, " true " does not. A bare
  // attribute has the empty value and matches too.
  const std::string lowered = base::ascii_lowercase(*editable);
  return is_one_of(lowered, {"", "true", "plaintext-only"});
}

bool is_text_entry_input(const web::ViewDocument& document, web::NodeId id) {
  const web::ViewNode* live = document.node(id);
  if (live == nullptr || !live->kind.is_element() || live->tag.kind() != web::TagKind::Input) return false;
  const std::string type = document.input_type(id).value_or("text");
  // Lists the types that are not text fields, so a type that is not named here, such as "date" or
  // "number", counts as text entry.
  return !is_one_of(type, {"button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset",
                           "submit"});
}

bool is_submit_button(const web::ViewDocument& document, web::NodeId id) {
  const web::ViewNode* live = document.node(id);
  if (live == nullptr || !live->kind.is_element()) return false;
  const std::optional<std::string> type = document.input_type(id);
  // A missing type compares unequal to both names, which makes a plain button a submit button; for
  // an input below, a missing type equals neither name and gives false.
  if (live->tag.kind() == web::TagKind::Button) return type != "button" && type != "reset";
  if (live->tag.kind() == web::TagKind::Input) return type == "submit" || type == "image";
  return false;
}

// Rebuilds the paint and compares it with what was there, so a focus change that leaves the
// control looking the same asks for no repaint. This differs from refresh_form_control, which
// marks the control dirty each time.
void refresh_form_control_paint(PageInput& page, web::NodeId id) {
  if (!page.documents) return;
  bool changed = false;
  {
    auto document = page.documents->document.borrow_mut();
    if (!document->contains(id)) return;
    auto paint = page.documents->paint.borrow_mut();
    const web::NodePaint* before = paint->find(id);
    // Copied by value, because the rebuild works on the same paint store and the old record could
    // not be compared afterwards through the pointer. An empty optional stands for no record, so
    // one that appears or disappears also counts as a change.
    const std::optional<web::FormControlPaint> control =
        before && before->form_control_paint ? std::optional(*before->form_control_paint) : std::nullopt;
    const std::optional<web::ElementTextPaint> text =
        before && before->element_text_paint ? std::optional(*before->element_text_paint) : std::nullopt;
    web::build_form_control_paint(*document, *paint, *page.documents->form_controls.borrow_mut(), id);
    const web::NodePaint* after = paint->find(id);
    const std::optional<web::FormControlPaint> control_after =
        after && after->form_control_paint ? std::optional(*after->form_control_paint) : std::nullopt;
    const std::optional<web::ElementTextPaint> text_after =
        after && after->element_text_paint ? std::optional(*after->element_text_paint) : std::nullopt;
    changed = control != control_after || text != text_after;
  }
  if (changed) mark_form_control_dirty(page.documents->dirty, id);
}

void dispatch_change_event(PageInput& page, std::string_view id, std::string value) {
  base::logger(kFocusLog).debug("dispatch_change_event id={} value={}", id, value);
  // The value is written before it is moved into the event, so listeners that read the control see
  // what the event carries.
  write_form_value(page, id, value);
  page.events.push(js::new_change_event(std::string(id), std::move(value)));
}

// Unlike the focus functions, which ignore a text that names no node, this reports it, so that the
// caller can pass the message on.
base::Result<web::NodeId> parse_agent_node_id(std::string_view text) {
  if (const std::optional<web::NodeId> node = web::parse_u32(text)) return *node;
  return base::fail("invalid node id " + base::debug_quoted(text) + ": expected a numeric ViewDocument id");
}

}  // namespace morva::scene
