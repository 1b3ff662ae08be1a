// The running CSS transitions and keyframe animations of one document: starting and retargeting transitions,
// registering animations for a node, moving both forward by the frame's time, the DOM events they queue, and the
// value a property of a node has now. The precompiled view, the top-level page and each inline frame have one.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-scene/animation/animatable_property.h"
#include "morva-scene/animation/animated_value.h"
#include "morva-scene/animation/keyframes.h"
#include "morva-scene/animation/transition_timing.h"

namespace morva::scene {

// Transition and animation ids come from one process-wide counter that starts at 1; an id is never reused.
struct AnimationId {
  std::uint64_t value = 0;
  friend bool operator==(AnimationId, AnimationId) = default;
};
[[nodiscard]] AnimationId next_animation_id();

// A record is live in the states before Finished.
enum class TransitionState : std::uint8_t { Pending = 0, Running = 1, Paused = 2, Finished = 3, Cancelled = 4 };
enum class AnimationPhase : std::uint8_t { Delay = 0, Running = 1, Paused = 2, Finished = 3, Cancelled = 4 };

struct Transition {
  std::string element_key;
  AnimatableProperty property = AnimatableProperty::Opacity;
  AnimatedValue from;
  AnimatedValue to;
  Easing easing;
  float duration_ms = 0.0f;
  float delay_ms = 0.0f;
  float elapsed_ms = 0.0f;  // since the start, the delay included
  TransitionState state = TransitionState::Pending;
  bool start_queued = false;  // "transitionstart" goes out once, whatever retargets it

  // Pending or cancelled: `from`; finished: `to`; otherwise between them by the eased progress.
  [[nodiscard]] AnimatedValue current_value() const;
};

struct AnimationInstance {
  std::string node_key;
  KeyframeAnimation animation;
  AnimationId id;
  float elapsed = 0.0f;     // ms since registration
  float iterations = 0.0f;  // (elapsed − delay) / duration once the delay is over
  AnimationPhase state = AnimationPhase::Delay;
  bool start_queued = false;
  // A finished animation whose fill mode carries its end value forward stays registered, holding that value,
  // until its node's animations are cancelled.
  bool filling = false;
  std::uint32_t iterations_reported = 0;

  // The sampled value of the property now; no value where the phase and fill mode give none.
  [[nodiscard]] AnimatedValue value_of(AnimatableProperty property) const;
};

#define MORVA_ENGINE_EVENT_KINDS(X)                                                                            \
  X(TransitionRun, "transitionrun") X(TransitionStart, "transitionstart") X(TransitionEnd, "transitionend")    \
  X(TransitionCancel, "transitioncancel") X(AnimationStart, "animationstart") X(AnimationEnd, "animationend") \
  X(AnimationCancel, "animationcancel") X(AnimationIteration, "animationiteration")

enum class EngineEventKind : std::uint8_t {
#define MORVA_ENGINE_EVENT_MEMBER(member, type) member,
  MORVA_ENGINE_EVENT_KINDS(MORVA_ENGINE_EVENT_MEMBER)
#undef MORVA_ENGINE_EVENT_MEMBER
};

// The DOM event type of a kind.
[[nodiscard]] std::string_view dom_event_type(EngineEventKind kind);
[[nodiscard]] bool is_transition_event(EngineEventKind kind);

struct EngineEvent {
  EngineEventKind kind = EngineEventKind::TransitionRun;
  std::string element_key;
  AnimatableProperty property = AnimatableProperty::Opacity;  // transition events
  std::string animation_name;                                 // animation events
  AnimationId id;
};

// Where a document's animation and transition events go: its page's event queue.
class AnimationEventSink {
 public:
  virtual ~AnimationEventSink() = default;
  virtual void queue_animation_event(std::string_view type, std::string_view target, std::string_view name) = 0;
  virtual void queue_transition_event(std::string_view type, std::string_view target,
                                      std::string_view property_name) = 0;
};

class TransitionEngine {
 public:
  // Starts the transition of (key, property), or retargets the one running there: its current value becomes the
  // new start, the clock starts again and no event is queued. A new one queues "transitionrun" at once and
  // "transitionstart" as soon as its delay is over (at once without a delay).
  void start_transition(std::string_view key, AnimatableProperty property, AnimatedValue from, AnimatedValue to,
                        const TransitionTiming& timing);
  // Marks the transition of (key, property), when there is one, cancelled; the next advance removes it.
  void cancel_transition(std::string_view key, AnimatableProperty property);

  // Registers an animation for the node and gives its id; "animationstart" is queued once its delay is over.
  AnimationId register_animation(std::string_view key, KeyframeAnimation animation);
  // Marks every animation of the node cancelled; the sweep removes them without an event.
  void cancel_node_animations(std::string_view key);

  // Moves every record forward by `dt_ms`: delays end, transitions and animations finish and are removed with
  // their end (or cancel) events, animations count their iterations.
  void advance(float dt_ms);
  // Removes every finished or cancelled record without an event (filling animations stay).
  void sweep_finished_animations();

  // The events queued since the last call, oldest first.
  [[nodiscard]] std::vector<EngineEvent> take_events();
  // Hands the queued events to `sink` as DOM events and empties the queue.
  void deliver_events(AnimationEventSink& sink);

  // A running transition of the pair first, else the first of the node's animations, in registration order,
  // that gives the property a value; no value otherwise.
  [[nodiscard]] AnimatedValue current_animated_value(std::string_view key, AnimatableProperty property) const;
  // Whether any record is live: a transition or animation before its finish.
  [[nodiscard]] bool has_live_records() const;
  // Whether any record at all is kept (live, filling, or waiting for removal).
  [[nodiscard]] bool empty() const { return transitions_.empty() && animations_.empty(); }
  // Whether the node has a transition or an animation that may give it values.
  [[nodiscard]] bool animates(std::string_view key) const;
  // The keys of the nodes with records, in no particular order.
  void for_each_animated_key(const std::function<void(std::string_view)>& visit) const;

  [[nodiscard]] const Transition* transition(std::string_view key, AnimatableProperty property) const;
  [[nodiscard]] const AnimationInstance* animation(AnimationId id) const;
  // The node's animation ids in registration order.
  [[nodiscard]] std::vector<AnimationId> node_animations(std::string_view key) const;
  [[nodiscard]] std::size_t transition_count() const { return transitions_.size(); }
  [[nodiscard]] std::size_t animation_count() const { return animations_.size(); }

  // Drops every record and queued event.
  void clear();

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // Per node: its transitions by property and its animations in registration order.
  struct NodeRecords {
    std::vector<std::pair<AnimatableProperty, std::uint64_t>> transitions;
    std::vector<std::uint64_t> animations;
    [[nodiscard]] bool empty() const { return transitions.empty() && animations.empty(); }
  };

  void queue(EngineEventKind kind, const Transition& transition, std::uint64_t id);
  void queue(EngineEventKind kind, const AnimationInstance& instance);
  void forget_transition(std::uint64_t id);
  void forget_animation(std::uint64_t id);
  [[nodiscard]] const NodeRecords* node(std::string_view key) const;

  std::deque<EngineEvent> events_;
  // By id, so that records are met (and their events queued) in the order they were made.
  std::map<std::uint64_t, Transition> transitions_;
  std::map<std::uint64_t, AnimationInstance> animations_;
  std::unordered_map<std::string, NodeRecords, StringHash, std::equal_to<>> nodes_;
};

// The keyframe code's name for the same records.
using AnimationState = TransitionEngine;

// Whether the engine holds a keyframe animation or a transition that has not finished.
[[nodiscard]] inline bool animations_active(const TransitionEngine& engine) { return engine.has_live_records(); }

// The element key of a node of the top-level document: its id in decimal.
[[nodiscard]] std::string element_key_of(std::uint32_t node_id);

}  // namespace morva::scene
