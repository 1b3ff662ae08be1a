/*
 * Compares the styles that commits replaced, node by node and property by property, and turns the
 * differences into engine calls. Each style change passes the seen check and the choice of the two
 * styles to compare before its properties are walked. `WebTransitionState` carries seen flags,
 * compared styles and ghosts from one commit to the next, so a state has to stay with one document
 * and its engine.
 */
#include "morva-scene/animation/web_transitions.h"

#include <algorithm>
#include <cmath>

#include "morva-scene/animation/style_values.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/stream_items.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {
namespace {

using P = AnimatableProperty;

bool was_seen(const WebTransitionState& state, web::NodeId id) { return id < state.seen.size() && state.seen[id]; }

void mark_seen(WebTransitionState& state, web::NodeId id, bool seen) {
  if (id >= state.seen.size()) {
    if (!seen) return;
    state.seen.resize(std::size_t{id} + 1, false);
  }
  state.seen[id] = seen;
}

// Opacity has a tolerance, so 0.5 to 0.5005 counts as unchanged; other properties compare with
// plain equality.
bool changed(P property, const AnimatedValue& from, const AnimatedValue& to) {
  if (property == P::Opacity) {
    return std::fabs(static_cast<float>(from.number_value()) - static_cast<float>(to.number_value())) > 0.001f;
  }
  return !(from == to);
}

}  // namespace

bool start_web_style_transitions(TransitionEngine& engine, const web::ViewDocument& document, web::NodeId id,
                                 const css::ComputedStyle& before, const css::ComputedStyle& after) {
  const TransitionTimingTable table = parse_transition_timings(after.transition);
  const std::string key = element_key_of(id);
  // A node with records in the engine goes on even with an empty table, because a style that lost
  // its `transition` list may have to cancel what still runs.
  const bool animated = engine.animates(key);
  if (table.empty() && !animated) return false;
  const web::NodeGeometry& placed = web::geometry(document, id);
  // Both styles are resolved against this one box, so the comparison does not mix two sizes of the
  // node.
  const web::Rect box = web::node_box(placed);
  bool started = false;
  for (const AnimatableProperty property : kAnimatableProperties) {
    // Only what a `transition` list can name transitions on a web document; the padding and margin shorthands only
    // when named themselves, since "all" times their sides already.
    if (!can_be_listed(property)) continue;
    if ((property == P::Padding || property == P::Margin) && !table.by_property.contains(property)) continue;
    const std::optional<TransitionTiming> timing = table.timing_for(property);
    // Without a timing, only a property that has a transition in the engine continues, to reach
    // the cancel below.
    if (!timing && !(animated && engine.transition(key, property) != nullptr)) continue;
    const AnimatedValue from = web_style_value(before, property, box.width, box.height);
    const AnimatedValue to = web_style_value(after, property, box.width, box.height);
    if (!from.has_value() || !to.has_value() || !changed(property, from, to)) continue;
    // A delay alone starts nothing: 0 ms duration with 200 ms delay takes the cancel branch.
    if (timing && timing->duration_ms > 0.0f) {
      engine.start_transition(key, property, from, to, *timing);
      started = true;
    } else {
      engine.cancel_transition(key, property);
    }
  }
  return started;
}

void mark_live_nodes_seen(WebTransitionState& state, const web::ViewDocument& document) {
  if (state.seen_initialised) return;
  state.seen_initialised = true;
  for (const auto& [id, node] : document.nodes) mark_seen(state, id, true);
}

void start_transitions_for_commit(TransitionEngine& engine, WebTransitionState& state,
                                  const web::ViewDocument& document, const web::CommitOutcome& outcome) {
  std::vector<web::NodeId> removed;
  outcome.node_sets.removed.for_each([&](web::NodeId id) { removed.push_back(id); });
  start_transitions_for_changes(engine, state, document, outcome.style_changes, removed);
}

void start_transitions_for_changes(TransitionEngine& engine, WebTransitionState& state,
                                   const web::ViewDocument& document, std::span<const web::StyleChange> changes,
                                   std::span<const web::NodeId> removed) {
  mark_live_nodes_seen(state, document);
  // Comes after the initial marking, which could set these flags again, and before the loop, so
  // that a removed id that also has a change counts as new.
  for (const web::NodeId id : removed) mark_seen(state, id, false);
  // Read before the loop, since a transition started there makes the engine live itself.
  const bool was_live = engine.has_live_records();
  bool started = false;
  const web::StyleTable& table = web::style_table(document);
  for (const web::StyleChange& change : changes) {
    const web::ViewNode* node = document.node(change.node);
    if (node == nullptr) {
      mark_seen(state, change.node, false);
      continue;
    }
    if (!was_seen(state, change.node)) {
      mark_seen(state, change.node, true);
      continue;
    }
    // Styles as the cascade computed them: a node with animated layout values is compared by the style it had
    // without them.
    css::SharedStyle before = change.old_style;
    // The kept style stands in for `old_style`, which may hold animated values. If `left` is
    // animated while the cascade's value stays 0, both sides read 0 and nothing starts.
    if (const auto kept = state.last_compared.find(change.node); kept != state.last_compared.end()) {
      before = kept->second;
    }
    css::SharedStyle after = change.new_style;
    if (const web::AnimatedLayoutRow* row = table.animated_layout(change.node)) {
      after = row->base;
      state.last_compared.insert_or_assign(change.node, row->base);
    } else {
      // With no animated row left, the entry has served its last comparison; kept longer, it would
      // replace `old_style` at the next change.
      state.last_compared.erase(change.node);
    }
    // A shared record proves equality without the full comparison.
    if (before.shares_record_with(after) || *before == *after) continue;
    if (start_web_style_transitions(engine, document, change.node, *before, *after)) {
      started = true;
      if (is_marked_removed(*node)) capture_exit_ghost(state, change.node, document);
    }
  }
  if (started && !was_live) state.skip_next_advance = true;
}

bool is_marked_removed(const web::ViewNode& node) {
  const std::optional<std::string_view> value = node.attributes.get("data-removed");
  return value && (value->empty() || *value == "true");
}

void capture_exit_ghost(WebTransitionState& state, web::NodeId id, const web::ViewDocument& document) {
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return;
  ExitGhost ghost;
  ghost.parent = node->parent;
  if (node->parent) {
    if (const web::ViewNode* parent = document.node(*node->parent)) {
      // A third child gets index 2. A parent that does not list the node leaves the index at 0,
      // and `found_in_parent` tells that from a real first place.
      const auto at = std::ranges::find(parent->children, id);
      ghost.found_in_parent = at != parent->children.end();
      if (ghost.found_in_parent) ghost.index_in_parent = static_cast<std::uint64_t>(at - parent->children.begin());
    }
  }
  document.visit_live_subtree(id, true, [&](web::NodeId each, const web::ViewNode& live) {
    ghost.subtree.insert_or_assign(each, live);
  });
  if (!ghost.subtree.empty()) state.exit_ghosts.insert_or_assign(id, std::move(ghost));
}

void drop_finished_exit_ghosts(WebTransitionState& state, const TransitionEngine& engine) {
  std::erase_if(state.exit_ghosts, [&](const auto& entry) {
    const std::string key = element_key_of(entry.first);
    // One transition found, whatever its property, keeps the whole ghost.
    for (const AnimatableProperty property : kAnimatableProperties) {
      if (engine.transition(key, property) != nullptr) return false;
    }
    return true;
  });
}

}  // namespace morva::scene
