#include "morva-scene/animation/page_animations.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_set>

#include "morva-scene/animation/style_values.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {
namespace {

// The node id of a key of the top-level document; none for keys of inline-frame documents.
std::optional<web::NodeId> node_of(std::string_view key) {
  web::NodeId id = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return id;
}

// A note that makes the node a style root of the next commit; the style changes the restyle finds decide what
// is laid out.
web::MutationNote restyle_note(web::NodeId id) {
  return web::MutationNote{.kind = {web::MutationKind::StyleText{.layout = 0}},
                           .node = id,
                           .flags = web::mutation_flags::kStyle | web::mutation_flags::kInheritedStyle};
}

struct NodeValues {
  web::NodeId id = 0;
  AnimatedStyleValues values;
};

// The inherited paint values (colour, visibility) a node's animation changed reach the descendants that inherit
// them: those whose own value is the one their parent had without the animation.
void overlay_inherited(const web::ViewDocument& document, const web::ViewNode& root, const css::ComputedStyle& painted,
                       web::PaintStyleOverlay& overlay) {
  struct Work {
    web::NodeId id;
    css::Color parent_color;
    css::Visibility parent_visibility;
    css::Color color;
    css::Visibility visibility;
  };
  const css::ComputedStyle& own = root.computed_style;
  if (own.color == painted.color && own.visibility == painted.visibility) return;
  std::vector<Work> work;
  for (const web::NodeId child : root.children) {
    work.push_back({child, own.color, own.visibility, painted.color, painted.visibility});
  }
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    const web::ViewNode* node = document.node(next.id);
    if (node == nullptr) continue;
    const css::ComputedStyle& style = node->computed_style;
    const bool takes_color = style.color == next.parent_color && !(next.color == next.parent_color);
    const bool takes_visibility =
        style.visibility == next.parent_visibility && next.visibility != next.parent_visibility;
    if (!takes_color && !takes_visibility) continue;
    css::ComputedStyle changed = overlay.style_of(*node);
    if (takes_color) changed.color = next.color;
    if (takes_visibility) changed.visibility = next.visibility;
    for (const web::NodeId child : node->children) {
      work.push_back({child, style.color, style.visibility, changed.color, changed.visibility});
    }
    overlay.set(next.id, std::move(changed));
  }
}

}  // namespace

void PageAnimations::start_transitions(const web::ViewDocument& document, const web::CommitOutcome& outcome) {
  start_transitions_for_commit(engine_, transitions_, document, outcome);
}

void PageAnimations::advance(float dt_ms, const web::ViewDocument& document) {
  if (transitions_.skip_next_advance) {
    transitions_.skip_next_advance = false;
  } else {
    engine_.advance(std::max(dt_ms, 0.0f));
  }
  sync_css_animations(signatures_, engine_, document);
  drop_finished_exit_ghosts(transitions_, engine_);
}

AnimationFrame PageAnimations::apply(const base::SharedCell<web::ViewDocument>& document,
                                     const base::SharedCell<web::PaintTable>& paint,
                                     const base::SharedCell<web::DirtySet>& dirty, web::ViewportSize viewport,
                                     const web::TextMeasurer& measurer) {
  AnimationFrame frame;
  const bool active_now = engine_.has_live_records();
  // Once everything has settled, one full build brings hit regions and everything else up to date.
  frame.rebuild = was_active_ && !active_now;
  was_active_ = active_now;
  if (!has_values()) return frame;

  std::vector<NodeValues> animated;
  engine_.for_each_animated_key([&](std::string_view key) {
    if (const std::optional<web::NodeId> id = node_of(key)) {
      animated.push_back({*id, animated_values_for(engine_, key)});
    }
  });

  // Layout values: into the style stage's records, each changed node a style root of one commit.
  std::vector<web::MutationNote> notes;
  {
    auto doc = document.borrow_mut();
    web::StyleTable& table = web::style_table(*doc);
    std::unordered_set<web::NodeId> laid;
    for (const NodeValues& entry : animated) {
      const web::ViewNode* node = doc->node(entry.id);
      if (node == nullptr || !entry.values.has_layout_values()) continue;
      web::AnimatedLayoutValues values = layout_values_of(entry.values);
      if (values.empty()) continue;
      laid.insert(entry.id);
      const auto written = layout_written_.find(entry.id);
      if (written != layout_written_.end() && written->second == values) continue;
      if (table.animated_layout(entry.id) == nullptr) {
        transitions_.last_compared.insert_or_assign(entry.id, node->computed_style);
      }
      table.set_animated_layout(entry.id, values, node->computed_style);
      layout_written_.insert_or_assign(entry.id, std::move(values));
      notes.push_back(restyle_note(entry.id));
    }
    for (auto it = layout_written_.begin(); it != layout_written_.end();) {
      if (laid.contains(it->first)) {
        ++it;
        continue;
      }
      if (doc->contains(it->first)) {
        table.clear_animated_layout(it->first);
        notes.push_back(restyle_note(it->first));
      }
      it = layout_written_.erase(it);
    }
  }
  if (!notes.empty()) {
    {
      auto pending = dirty.borrow_mut();
      for (web::MutationNote& note : notes) pending->note_mutation(std::move(note));
    }
    std::optional<web::CommitOutcome> outcome = web::document_commit(document, paint, dirty, viewport, measurer);
    dirty.borrow_mut()->clear();
    if (outcome) {
      frame.committed = true;
      start_transitions(*document.borrow(), *outcome);
      const web::CommitNodeSets& sets = outcome->node_sets;
      if (sets.whole_document || !sets.removed.empty()) {
        frame.rebuild = true;
      } else {
        sets.changed.for_each([&](web::NodeId id) { frame.repaint.push_back(id); });
        sets.ancestors.for_each([&](web::NodeId id) { frame.repaint.push_back(id); });
      }
    }
  }

  // Paint values: a style per node (its descendants too, for inherited values), in place while paint builds.
  web::PaintStyleOverlay next;
  {
    auto doc = document.borrow();
    for (const NodeValues& entry : animated) {
      const web::ViewNode* node = doc->node(entry.id);
      if (node == nullptr || !entry.values.has_paint_values()) continue;
      css::ComputedStyle painted = next.style_of(*node);
      apply_paint_values(painted, entry.values);
      overlay_inherited(*doc, *node, painted, next);
      if (!(painted == *node->computed_style)) next.set(entry.id, std::move(painted));
    }
  }
  const auto differs = [](const css::ComputedStyle* a, const css::ComputedStyle* b) {
    return (a == nullptr) != (b == nullptr) || (a != nullptr && !(*a == *b));
  };
  next.for_each_id([&](web::NodeId id) {
    if (differs(next.find(id), overlay_.find(id))) frame.repaint.push_back(id);
  });
  overlay_.for_each_id([&](web::NodeId id) {
    if (next.find(id) == nullptr) frame.repaint.push_back(id);
  });
  overlay_ = std::move(next);
  std::ranges::sort(frame.repaint);
  const auto repeats = std::ranges::unique(frame.repaint);
  frame.repaint.erase(repeats.begin(), repeats.end());
  return frame;
}

void PageAnimations::document_replaced() {
  layout_written_.clear();
  overlay_ = {};
  transitions_.last_compared.clear();
  transitions_.seen.clear();
  transitions_.seen_initialised = false;
}

}  // namespace morva::scene
