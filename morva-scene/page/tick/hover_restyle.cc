#include "morva-scene/page/tick/hover_restyle.h"

#include <algorithm>
#include <unordered_set>

#include "morva-scene/animation/web_transitions.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {

bool apply_hover_set(Page& page, std::vector<web::NodeId> hover_set) {
  if (hover_set == page.hover_set) return false;
  bool changed = false;
  {
    const auto document = page.document().borrow();
    const web::PaintStyleOverlay before = web::refresh_paint_for_nodes(*document, page.hover_set, {}, {});
    const web::PaintStyleOverlay after = web::refresh_paint_for_nodes(*document, hover_set, {}, {});
    const web::StyleTable& table = web::style_table(*document);
    const std::unordered_set<web::NodeId> old_set(page.hover_set.begin(), page.hover_set.end());
    const std::unordered_set<web::NodeId> new_set(hover_set.begin(), hover_set.end());
    for (const web::NodeId id : page.hover_set) {
      if (!new_set.contains(id) && table.interaction_rules(id) != nullptr) changed = true;
    }
    for (const web::NodeId id : hover_set) {
      if (!old_set.contains(id) && table.interaction_rules(id) != nullptr) changed = true;
    }
    // Every node either overlay restyles: those whose painted style differs start their transitions.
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
  }
  page.hover_set = std::move(hover_set);
  return changed;
}

}  // namespace morva::scene
