// The CSS animations of a web document kept in step with its computed styles: a node whose style names one of
// the document's keyframe animations (and plays it) runs it; a node whose reference or keyframes changed has it
// started again from the beginning; a node that no longer asks for one has it cancelled.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "morva-ir/animation_ref.h"
#include "morva-ir/keyframes.h"
#include "morva-scene/animation/transition_engine.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

// What a node's animation was last started from: its reference and the keyframes it named. An animation that
// finished keeps its signature, so that it does not start again while neither changes.
struct AnimationSignature {
  ir::AnimationRefSpec ref;
  ir::KeyframeAnimationSpec spec;
  friend bool operator==(const AnimationSignature&, const AnimationSignature&) = default;
};
using AnimationSignatures = std::unordered_map<std::string, AnimationSignature>;

// The document a static iframe shows (built from its srcdoc or fetched HTML, without a runtime of its own); none
// for another node or a frame whose document lives in a runtime.
[[nodiscard]] const web::ViewDocument* static_frame_document(const web::ViewNode& node);
// The key prefix of the nodes of the frame document that node `host` of a document keyed by `prefix` shows:
// "frame-<host>/" after `prefix`.
[[nodiscard]] std::string frame_prefix(std::string_view prefix, web::NodeId host);

// The keys (`prefix` and the node id) of the nodes whose style plays an animation the document defines, and
// those of the static frame documents inside it, under their frames' prefixes.
void collect_animated_nodes(const web::ViewDocument& document, std::string_view prefix,
                            std::unordered_set<std::string>& out);

// Starts the animation of every node whose style plays one and whose signature changed (or that has none yet),
// cancelling what ran for it before. An animation's keyframes lacking a property at 0 % or 100 % take the
// node's own value there.
void wire_css_animations(AnimationSignatures& signatures, TransitionEngine& engine, const web::ViewDocument& document,
                         std::string_view prefix);

// `wire_css_animations` for the document, then for each static frame document inside it under its prefix.
void wire_css_animations_tree(AnimationSignatures& signatures, TransitionEngine& engine,
                              const web::ViewDocument& document, std::string_view prefix);

// One animation step of a document, after time advanced: cancels the animations of nodes that stopped asking
// for one, drops ended records without events, starts what styles ask for, and drops ended records again.
void sync_css_animations(AnimationSignatures& signatures, TransitionEngine& engine, const web::ViewDocument& document);

}  // namespace morva::scene
