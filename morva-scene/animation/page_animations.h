// The running animations of one web document between frames: its engine with the CSS transitions that commits
// start and the CSS animations its styles name, and, each frame, their current values laid over the document.
// Layout values go into the style stage's per-node record and are committed once per frame, so that layout
// (and every layout read) sees them; paint values go into an overlay of per-node styles that paint puts in place
// while it builds. The document itself is never copied, and a frame asks paint to refresh only the nodes whose
// values or boxes changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-scene/animation/css_animations.h"
#include "morva-scene/animation/transition_engine.h"
#include "morva-scene/animation/web_transitions.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/style/cascade/animated_layout.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

// What one frame's values changed for painting.
struct AnimationFrame {
  // Nodes whose paint must be refreshed: those whose values, or whose boxes, changed, and those whose values
  // went away.
  std::vector<web::NodeId> repaint;
  // The frame's commit laid out the whole document, removed nodes, or the animations just settled: the paint
  // output is built again.
  bool rebuild = false;
  bool committed = false;
};

// Puts the animated paint values of a page's static frame documents in place of their nodes' own while it
// lives (see `StyleOverlayInPlace`), so that a paint build of the page paints them inside their frames.
class FrameOverlaysInPlace {
 public:
  FrameOverlaysInPlace() = default;
  FrameOverlaysInPlace(FrameOverlaysInPlace&&) noexcept = default;
  FrameOverlaysInPlace& operator=(FrameOverlaysInPlace&&) noexcept = default;

 private:
  friend class PageAnimations;
  std::vector<std::unique_ptr<web::StyleOverlayInPlace>> held_;
};

class PageAnimations {
 public:
  // The commit's call for the document's style changes: starts (or retargets) their transitions, comparing the
  // styles as the cascade computed them.
  void start_transitions(const web::ViewDocument& document, const web::CommitOutcome& outcome);

  // Moves the animations on by `dt_ms` (unless a transition has just started from idle: that first frame does
  // not count the idle time) and keeps the CSS animations in step with the styles.
  void advance(float dt_ms, const web::ViewDocument& document);

  // Lays the current values over the document: the layout values into the style stage's records, committed at
  // once with whatever else is pending (its style changes go through `start_transitions`), then the paint values
  // into `overlay()`. Nothing when no animation holds values and none held any last frame.
  AnimationFrame apply(const base::SharedCell<web::ViewDocument>& document,
                       const base::SharedCell<web::PaintTable>& paint, const base::SharedCell<web::DirtySet>& dirty,
                       web::ViewportSize viewport, const web::TextMeasurer& measurer);

  // The paint values of the static frame documents of `document` put in place for one paint build; nothing
  // while no frame holds any.
  [[nodiscard]] FrameOverlaysInPlace frame_overlays_in_place(web::ViewDocument& document);

  // The per-node styles paint puts in place of the nodes' own.
  [[nodiscard]] web::PaintStyleOverlay& overlay() { return overlay_; }
  [[nodiscard]] const web::PaintStyleOverlay& overlay() const { return overlay_; }

  // Whether something still runs: frames are needed.
  [[nodiscard]] bool active() const { return engine_.has_live_records(); }
  // Whether the engine or the document holds animated values to lay out or paint.
  [[nodiscard]] bool has_values() const {
    return !engine_.empty() || !overlay_.empty() || !layout_written_.empty() || !frames_.empty();
  }

  // The document was built anew from its source: the values go in again on the next frame.
  void document_replaced();

  [[nodiscard]] TransitionEngine& engine() { return engine_; }
  [[nodiscard]] const TransitionEngine& engine() const { return engine_; }
  [[nodiscard]] WebTransitionState& transitions() { return transitions_; }

 private:
  // What a static frame document (keyed by its iframe's node id) holds of its animations, as last laid over it,
  // and the paint records that its layout values are committed into (the frame's own, taken over at the first
  // commit).
  struct StaticFrameValues {
    std::unordered_map<web::NodeId, web::AnimatedLayoutValues> layout_written;
    web::PaintStyleOverlay overlay;
    std::shared_ptr<web::PaintTable> paint;
  };
  void apply_static_frames(web::ViewDocument& document, web::PaintTable& paint, const web::TextMeasurer& measurer,
                           AnimationFrame& frame);

  TransitionEngine engine_;
  WebTransitionState transitions_;
  AnimationSignatures signatures_;
  web::PaintStyleOverlay overlay_;
  // What the style stage's records hold for each node, as last written.
  std::unordered_map<web::NodeId, web::AnimatedLayoutValues> layout_written_;
  std::unordered_map<web::NodeId, StaticFrameValues> frames_;
  bool was_active_ = false;
};

}  // namespace morva::scene
