// CSS transitions of a web document: the style changes a document commit made, compared property by property
// against each node's `transition` list, start (or retarget) transitions in the document's engine. The call the
// commit makes is `start_transitions_for_commit`; comparisons see the styles the cascade computed, never the
// values running animations laid over them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "morva-css/shared_style.h"
#include "morva-scene/animation/transition_engine.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

// A copy of a subtree whose root a script marked `data-removed` as its exit transition started, so that it can
// be drawn while it fades out.
struct ExitGhost {
  std::optional<web::NodeId> parent;
  std::uint64_t index_in_parent = 0;
  bool found_in_parent = false;
  std::unordered_map<web::NodeId, web::ViewNode> subtree;  // the root and all its descendants
};

struct WebTransitionState {
  // Nodes whose style has been seen: a node's first style (a node inserted, or inserted again) starts nothing.
  std::vector<bool> seen;
  bool seen_initialised = false;
  // For nodes that have (or had) animated layout values: the style without them that was last compared.
  std::unordered_map<web::NodeId, css::SharedStyle> last_compared;
  std::unordered_map<web::NodeId, ExitGhost> exit_ghosts;
  // Set when a transition started while the engine had nothing live: the next frame does not advance, so the
  // time the page stood idle before does not count.
  bool skip_next_advance = false;
};

// Compares one node's styles before and after and starts a transition for every property whose value changed
// and whose timing (in the new style's list) has a positive duration; a changed property that no longer has a
// timing cancels the transition running on it. Opacity changes of 0.001 or less start nothing. True when a
// transition started.
bool start_web_style_transitions(TransitionEngine& engine, const web::ViewDocument& document, web::NodeId id,
                                 const css::ComputedStyle& before, const css::ComputedStyle& after);

// The commit's call: starts the transitions of every style change of `outcome` on a node seen before, captures
// an exit ghost for a node marked removed that started one, and remembers the nodes the commit removed as
// unseen. The first call marks every live node seen.
void start_transitions_for_commit(TransitionEngine& engine, WebTransitionState& state,
                                  const web::ViewDocument& document, const web::CommitOutcome& outcome);
// The same for the style changes and removed nodes of commits taken apart (a layout read's flushes).
void start_transitions_for_changes(TransitionEngine& engine, WebTransitionState& state,
                                   const web::ViewDocument& document, std::span<const web::StyleChange> changes,
                                   std::span<const web::NodeId> removed);

// Marks every live node of `document` seen, once: nodes that scripts insert later start nothing with their
// first style.
void mark_live_nodes_seen(WebTransitionState& state, const web::ViewDocument& document);

// Whether the node carries "data-removed" with the value "true" or an empty value.
[[nodiscard]] bool is_marked_removed(const web::ViewNode& node);

// Copies the node and its descendants under the node's id, replacing an older ghost; nothing for a node the
// document does not hold.
void capture_exit_ghost(WebTransitionState& state, web::NodeId id, const web::ViewDocument& document);

// Drops the ghosts whose node has no transition left in the engine.
void drop_finished_exit_ghosts(WebTransitionState& state, const TransitionEngine& engine);

}  // namespace morva::scene
