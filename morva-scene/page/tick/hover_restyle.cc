#include "morva-scene/page/tick/hover_restyle.h"

#include <algorithm>
#include <unordered_set>

#include "morva-scene/animation/web_transitions.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {

namespace {

// Paints `page` in the hover set `hover_set` and with focus `focus` from now on. Every node whose painted style
// the change moves starts the transitions of what moved; true when some painted style moved.
bool restyle_interaction_states(Page& page, const std::vector<web::NodeId>& hover_set, const PaintedFocus& focus) {
  bool changed = false;
  const auto document = page.document().borrow();
  const PaintedFocus& was = page.painted_focus;
  const web::PaintStyleOverlay before =
      web::refresh_paint_for_nodes(*document, page.hover_set, was.focused, was.visible);
  const web::PaintStyleOverlay after = web::refresh_paint_for_nodes(*document, hover_set, focus.focused, focus.visible);
  std::vector<web::NodeId> touched;
  before.for_each_id([&](web::NodeId id) { touched.push_back(id); });
  after.for_each_id([&](web::NodeId id) { touched.push_back(id); });
  std::ranges::sort(touched);
  touched.erase(std::ranges::unique(touched).begin(), touched.end());
  TransitionEngine& engine = page.animations.engine();
  const bool was_live = engine.has_live_records();
  bool started = false;
  for (const web::NodeId id : touched) {
    const web::ViewNode* node = document->node(id);
    if (node == nullptr) continue;
    const css::ComputedStyle& from = before.style_of(*node);
    const css::ComputedStyle& to = after.style_of(*node);
    if (from == to) continue;
    changed = true;
    started = start_web_style_transitions(engine, *document, id, from, to) || started;
  }
  if (started && !was_live) page.animations.transitions().skip_next_advance = true;
  return changed;
}

}  // namespace

bool apply_hover_set(Page& page, std::vector<web::NodeId> hover_set) {
  if (hover_set == page.hover_set) return false;
  bool changed = false;
  {
    const auto document = page.document().borrow();
    const web::StyleTable& table = web::style_table(*document);
    const std::unordered_set<web::NodeId> old_set(page.hover_set.begin(), page.hover_set.end());
    const std::unordered_set<web::NodeId> new_set(hover_set.begin(), hover_set.end());
    for (const web::NodeId id : page.hover_set) {
      if (!new_set.contains(id) && table.interaction_rules(id) != nullptr) changed = true;
    }
    for (const web::NodeId id : hover_set) {
      if (!old_set.contains(id) && table.interaction_rules(id) != nullptr) changed = true;
    }
  }
  changed = restyle_interaction_states(page, hover_set, page.painted_focus) || changed;
  page.hover_set = std::move(hover_set);
  return changed;
}

PaintedFocus focus_to_paint(const PageInput& input) {
  const auto focus = input.focus.borrow();
  PaintedFocus out{focus->focused, std::nullopt};
  // A control that takes typing shows its focus however it got it (HTML, "focus-visible" heuristics); any other
  // element when its focus arrived in a way that shows it (the keyboard, a script after a key).
  const bool typing = focus->text_entry && focus->text_entry_node == focus->focused;
  if (focus->focused && (typing || input.focus_visible_node == focus->focused)) out.visible = focus->focused;
  return out;
}

bool apply_painted_focus(Page& page) {
  const PaintedFocus focus = focus_to_paint(page.input());
  if (focus == page.painted_focus) return false;
  const bool changed = restyle_interaction_states(page, page.hover_set, focus);
  page.painted_focus = focus;
  return changed;
}

}  // namespace morva::scene
