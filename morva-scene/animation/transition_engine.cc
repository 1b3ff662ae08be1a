/*
 * Keeps the transitions and keyframe animations of nodes, moves them on in time and answers which
 * value a property has now. Records live in two maps by id, while a third map lists the ids each
 * node key holds; the forget methods keep these in step. Starting or registering creates a record,
 * cancelling only marks it, and `advance` changes states, queues events and removes what has
 * ended. Events gather in one queue until `take_events` or `deliver_events` empties it.
 */
#include "morva-scene/animation/transition_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace morva::scene {
namespace {

// Transitions and animations draw from this one counter, so an id is not shared between the two
// maps. Relaxed ordering is enough, as only the uniqueness of the number matters.
std::atomic<std::uint64_t> next_id{1};

bool fills_forwards(css::AnimationFillMode mode) {
  return mode == css::AnimationFillMode::Forwards || mode == css::AnimationFillMode::Both;
}
bool fills_backwards(css::AnimationFillMode mode) {
  return mode == css::AnimationFillMode::Backwards || mode == css::AnimationFillMode::Both;
}

bool is_infinite(const IterationCount& count) {
  return std::holds_alternative<IterationCount::Infinite>(count.value);
}
// An infinite count becomes floating-point infinity, but `advance` still tests `is_infinite`
// first, so such an animation is not finished by reaching a count.
float count_of(const IterationCount& count) {
  const auto* finite = std::get_if<IterationCount::Count>(&count.value);
  return finite != nullptr ? finite->count : std::numeric_limits<float>::infinity();
}

std::uint32_t saturated_index(double iterations) {
  // The negated test also sends NaN to 0. Large values are capped before the cast, because
  // converting a number out of range to an integer is undefined; 2.7 gives 2.
  if (!(iterations > 0)) return 0;
  return iterations >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(std::floor(iterations));
}

// The progress through the keyframes in iteration `index` for an iteration progress `p`, by direction.
float directed(float p, std::uint32_t index, css::AnimationDirection direction) {
  // The index counts from 0. At p = 0.25 in iteration 1, Alternate gives 0.75 and AlternateReverse
  // gives 0.25.
  switch (direction) {
    case css::AnimationDirection::Normal: return p;
    case css::AnimationDirection::Reverse: return 1.0f - p;
    case css::AnimationDirection::Alternate: return index % 2 == 1 ? 1.0f - p : p;
    case css::AnimationDirection::AlternateReverse: return index % 2 == 0 ? 1.0f - p : p;
  }
  return p;
}

// `dom_event_type` uses the numeric value of the kind as the index here, so the macro list must
// keep the order of the enumerators.
constexpr std::string_view kEventTypes[] = {
#define MORVA_ENGINE_EVENT_TYPE(member, type) type,
    MORVA_ENGINE_EVENT_KINDS(MORVA_ENGINE_EVENT_TYPE)
#undef MORVA_ENGINE_EVENT_TYPE
};

}  // namespace

AnimationId next_animation_id() { return AnimationId{next_id.fetch_add(1, std::memory_order_relaxed)}; }

std::string_view dom_event_type(EngineEventKind kind) { return kEventTypes[static_cast<std::size_t>(kind)]; }

// Relies on the enum's order: the transition kinds have to come first, with TransitionCancel as
// the last of them.
bool is_transition_event(EngineEventKind kind) { return kind <= EngineEventKind::TransitionCancel; }

std::string element_key_of(std::uint32_t node_id) { return std::to_string(node_id); }

// While the delay runs, the start value shows. A cancelled transition also gives `from` until it
// is removed. Only the running and paused states go through the easing.
AnimatedValue Transition::current_value() const {
  switch (state) {
    case TransitionState::Pending:
    case TransitionState::Cancelled: return from;
    case TransitionState::Finished: return to;
    case TransitionState::Running:
    case TransitionState::Paused: break;
  }
  float progress = 1.0f;
  // The elapsed time includes the delay: with a delay of 100 ms and a duration of 200 ms, 150 ms
  // gives 0.25. A negative delay starts part of the way in: -100 ms with a duration of 400 ms
  // gives 0.25 at once. A zero duration skips the division and counts as complete.
  if (duration_ms > 0.0f) progress = std::min(1.0f, std::max(0.0f, elapsed_ms - delay_ms) / duration_ms);
  return interpolate_animated_value(from, to, ease_progress(easing, progress));
}

// An empty result means that the animation has no say in the property at the moment, and
// `current_animated_value` then asks the node's next animation.
AnimatedValue AnimationInstance::value_of(AnimatableProperty property) const {
  float p = 0.0f;
  switch (state) {
    case AnimationPhase::Running:
    case AnimationPhase::Paused: {
      std::uint32_t index = saturated_index(iterations);
      if (animation.duration > 0.0f) {
        // `t` counts iterations since the end of the delay, and its fraction is the place within
        // the current one. With a delay of 100, a duration of 200 and 400 elapsed, t is 1.5 and
        // the fraction 0.5.
        const double t = std::max(elapsed - animation.delay, 0.0f) / static_cast<double>(animation.duration);
        const double fraction = t - std::trunc(t);
        p = t >= 1.0 && fraction == 0.0 ? 1.0f : static_cast<float>(fraction);
      } else {
        p = 1.0f;
      }
      p = directed(p, index, animation.direction);
      break;
    }
    case AnimationPhase::Finished: {
      if (!fills_forwards(animation.fill_mode)) return {};
      // The end of the last iteration, in that iteration's direction.
      const double count = count_of(animation.iteration_count);
      const double fraction = count - std::trunc(count);
      // A whole count ends at the full progress of the iteration before it: a count of 2 holds p =
      // 1 in iteration 1, which Alternate turns into 0. A count of 2.5 holds p = 0.5 in iteration
      // 2. A count of 0 stays at p = 0.
      const bool whole = fraction == 0.0 && count > 0.0;
      p = whole ? 1.0f : static_cast<float>(fraction);
      p = directed(p, whole ? saturated_index(count - 1.0) : saturated_index(count), animation.direction);
      break;
    }
    case AnimationPhase::Cancelled: return {};
    case AnimationPhase::Delay:
      if (!fills_backwards(animation.fill_mode)) return {};
      p = 0.0f;
      break;
  }
  return sample_keyframes(animation, property, p);
}

// The id comes in separately, since callers hold it as the key of the map. The other fields are
// read from the record, so this has to run before the record is forgotten.
void TransitionEngine::queue(EngineEventKind kind, const Transition& transition, std::uint64_t id) {
  events_.push_back(
      EngineEvent{.kind = kind, .element_key = transition.element_key, .property = transition.property, .id = {id}});
}

void TransitionEngine::queue(EngineEventKind kind, const AnimationInstance& instance) {
  events_.push_back(EngineEvent{
      .kind = kind, .element_key = instance.node_key, .animation_name = instance.animation.name, .id = instance.id});
}

const TransitionEngine::NodeRecords* TransitionEngine::node(std::string_view key) const {
  const auto found = nodes_.find(key);
  return found == nodes_.end() ? nullptr : &found->second;
}

// A property of a node has one transition at most. If one is already held, it is retargeted under
// its old id and the `from` argument is ignored; otherwise a new record is made and its run event
// queued.
void TransitionEngine::start_transition(std::string_view key, AnimatableProperty property, AnimatedValue from,
                                        AnimatedValue to, const TransitionTiming& timing) {
  const auto begin = [&](Transition& transition) {
    transition.to = std::move(to);
    transition.easing = timing.easing;
    transition.duration_ms = timing.duration_ms;
    transition.delay_ms = timing.delay_ms;
    transition.elapsed_ms = 0.0f;
    // Only a positive delay waits. With a zero or negative one the transition runs from the start.
    transition.state = timing.delay_ms > 0.0f ? TransitionState::Pending : TransitionState::Running;
  };
  NodeRecords& records = nodes_[std::string(key)];
  for (const auto& [held, id] : records.transitions) {
    if (held != property) continue;
    if (const auto running = transitions_.find(id); running != transitions_.end()) {
      Transition& transition = running->second;
      // The current value must be taken before `begin` overwrites the target, the timing and the
      // elapsed time it is computed from. A linear move from 0 to 1 caught halfway goes on from
      // 0.5, without a jump.
      transition.from = transition.current_value();
      begin(transition);
      return;
    }
  }
  const AnimationId id = next_animation_id();
  Transition transition{.element_key = std::string(key), .property = property, .from = std::move(from)};
  begin(transition);
  queue(EngineEventKind::TransitionRun, transition, id.value);
  if (transition.state == TransitionState::Running) {
    // The flag outlives a retarget, because `begin` leaves it alone. A transition that is given a
    // new delay later therefore doesn't queue a second start event.
    transition.start_queued = true;
    queue(EngineEventKind::TransitionStart, transition, id.value);
  }
  // Drops an entry whose transition is no longer in the map, so that the property keeps a single
  // entry.
  std::erase_if(records.transitions, [&](const auto& entry) { return entry.first == property; });
  records.transitions.emplace_back(property, id.value);
  transitions_.emplace(id.value, std::move(transition));
}

// Only marks the record. The next `advance` queues the cancel event and removes it, whereas
// `sweep_finished_animations` removes it without an event.
void TransitionEngine::cancel_transition(std::string_view key, AnimatableProperty property) {
  const NodeRecords* records = node(key);
  if (records == nullptr) return;
  for (const auto& [held, id] : records->transitions) {
    if (held != property) continue;
    if (const auto found = transitions_.find(id); found != transitions_.end()) {
      found->second.state = TransitionState::Cancelled;
    }
  }
}

// Adds to the animations the node already has and replaces none. The order of registration is the
// order in which `current_animated_value` asks them.
AnimationId TransitionEngine::register_animation(std::string_view key, KeyframeAnimation animation) {
  const AnimationId id = next_animation_id();
  AnimationInstance instance{.node_key = std::string(key), .animation = std::move(animation), .id = id};
  instance.state = instance.animation.delay > 0.0f ? AnimationPhase::Delay : AnimationPhase::Running;
  if (instance.state == AnimationPhase::Running) {
    instance.start_queued = true;
    // The event is built from `instance`, so it has to be queued before the instance is moved into
    // the map.
    queue(EngineEventKind::AnimationStart, instance);
  }
  nodes_[std::string(key)].animations.push_back(id.value);
  animations_.emplace(id.value, std::move(instance));
  return id;
}

void TransitionEngine::cancel_node_animations(std::string_view key) {
  const NodeRecords* records = node(key);
  if (records == nullptr) return;
  for (const std::uint64_t id : records->animations) {
    if (const auto found = animations_.find(id); found != animations_.end()) {
      // This also takes a filling animation out of the finished state that `advance` skips, so the
      // next call queues its cancel event and removes it.
      found->second.state = AnimationPhase::Cancelled;
      found->second.filling = false;
    }
  }
}

void TransitionEngine::forget_transition(std::uint64_t id) {
  const auto found = transitions_.find(id);
  if (found == transitions_.end()) return;
  // The node's list is cleaned first, as the key to find it is stored in the record erased last. A
  // node left without records loses its entry, which is what makes `animates` false again.
  if (const auto records = nodes_.find(found->second.element_key); records != nodes_.end()) {
    std::erase_if(records->second.transitions, [&](const auto& entry) { return entry.second == id; });
    if (records->second.empty()) nodes_.erase(records);
  }
  transitions_.erase(found);
}

void TransitionEngine::forget_animation(std::uint64_t id) {
  const auto found = animations_.find(id);
  if (found == animations_.end()) return;
  if (const auto records = nodes_.find(found->second.node_key); records != nodes_.end()) {
    std::erase(records->second.animations, id);
    if (records->second.empty()) nodes_.erase(records);
  }
  animations_.erase(found);
}

void TransitionEngine::advance(float dt_ms) {
  if (empty()) return;
  // Ended records are collected and removed after the loop, because erasing them inside it would
  // invalidate the iterator.
  std::vector<std::pair<std::uint64_t, EngineEventKind>> ended;
  for (auto& [id, transition] : transitions_) {
    switch (transition.state) {
      case TransitionState::Pending:
        transition.elapsed_ms += dt_ms;
        // One call makes one change of state here. With a delay of 100 and a duration of 200, a
        // single step of 500 only gets to Running; the value is already at the target, and the
        // next call ends the transition.
        if (transition.elapsed_ms >= transition.delay_ms) {
          transition.state = TransitionState::Running;
          if (!transition.start_queued) {
            transition.start_queued = true;
            queue(EngineEventKind::TransitionStart, transition, id);
          }
        }
        break;
      case TransitionState::Running:
        transition.elapsed_ms += dt_ms;
        if (transition.elapsed_ms - transition.delay_ms >= transition.duration_ms) {
          transition.state = TransitionState::Finished;
          ended.emplace_back(id, EngineEventKind::TransitionEnd);
        }
        break;
      case TransitionState::Paused: break;
      case TransitionState::Finished: ended.emplace_back(id, EngineEventKind::TransitionEnd); break;
      case TransitionState::Cancelled: ended.emplace_back(id, EngineEventKind::TransitionCancel); break;
    }
  }
  for (const auto& [id, kind] : ended) {
    // Queued first, since the event takes its key and property from the record that the next line
    // erases.
    queue(kind, transitions_.at(id), id);
    forget_transition(id);
  }

  ended.clear();
  for (auto& [id, instance] : animations_) {
    // A filling animation has already queued its end event and stays only to supply its final
    // value, until it is cancelled or the engine cleared.
    if (instance.state == AnimationPhase::Finished && instance.filling) continue;
    if (instance.state == AnimationPhase::Finished) {
      ended.emplace_back(id, EngineEventKind::AnimationEnd);
      continue;
    }
    if (instance.state == AnimationPhase::Cancelled) {
      ended.emplace_back(id, EngineEventKind::AnimationCancel);
      continue;
    }
    if (instance.state == AnimationPhase::Paused) continue;
    instance.elapsed += dt_ms;
    if (instance.elapsed < instance.animation.delay) continue;
    if (instance.state == AnimationPhase::Delay) {
      instance.state = AnimationPhase::Running;
      if (!instance.start_queued) {
        instance.start_queued = true;
        queue(EngineEventKind::AnimationStart, instance);
      }
    }
    const float duration = instance.animation.duration;
    instance.iterations = duration > 0.0f ? (instance.elapsed - instance.animation.delay) / duration : 1.0f;
    // The end is tested before the iteration event, so the boundary that completes the last
    // iteration reports an end and no iteration.
    if (!is_infinite(instance.animation.iteration_count) &&
        instance.iterations >= count_of(instance.animation.iteration_count)) {
      instance.state = AnimationPhase::Finished;
      // With a forwards fill the record stays, so its end event is queued right here; without one,
      // the event and the removal wait for the loop below.
      if (fills_forwards(instance.animation.fill_mode)) {
        instance.filling = true;
        queue(EngineEventKind::AnimationEnd, instance);
      } else {
        ended.emplace_back(id, EngineEventKind::AnimationEnd);
      }
      continue;
    }
    const std::uint32_t index = saturated_index(instance.iterations);
    // A step that crosses several boundaries queues one event: going from 0.5 to 3.2 iterations
    // reports index 3 once.
    if (index > instance.iterations_reported) {
      instance.iterations_reported = index;
      queue(EngineEventKind::AnimationIteration, instance);
    }
  }
  for (const auto& [id, kind] : ended) {
    queue(kind, animations_.at(id));
    forget_animation(id);
  }
}

// Removes ended records without queueing anything. Whoever needs the cancel events has to call
// `advance` first. Filling animations are kept.
void TransitionEngine::sweep_finished_animations() {
  std::vector<std::uint64_t> gone;
  for (const auto& [id, transition] : transitions_) {
    if (transition.state == TransitionState::Finished || transition.state == TransitionState::Cancelled) {
      gone.push_back(id);
    }
  }
  for (const std::uint64_t id : gone) forget_transition(id);
  gone.clear();
  for (const auto& [id, instance] : animations_) {
    const bool ended = instance.state == AnimationPhase::Cancelled ||
                       (instance.state == AnimationPhase::Finished && !instance.filling);
    if (ended) gone.push_back(id);
  }
  for (const std::uint64_t id : gone) forget_animation(id);
}

std::vector<EngineEvent> TransitionEngine::take_events() {
  std::vector<EngineEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
  // Moving the elements out leaves emptied ones behind, so the queue still has to be cleared.
  events_.clear();
  return out;
}

void TransitionEngine::deliver_events(AnimationEventSink& sink) {
  // The queue is emptied before the first delivery, so an event the engine queues while the sink
  // is being called waits for the next delivery and doesn't disturb this loop.
  for (const EngineEvent& event : take_events()) {
    if (is_transition_event(event.kind)) {
      sink.queue_transition_event(dom_event_type(event.kind), event.element_key, css_property_name(event.property));
    } else {
      sink.queue_animation_event(dom_event_type(event.kind), event.element_key, event.animation_name);
    }
  }
}

// A transition of the property wins over the node's animations, whatever its state. Among the
// animations, the first with a value decides; one still in its delay without a backwards fill is
// passed over.
AnimatedValue TransitionEngine::current_animated_value(std::string_view key, AnimatableProperty property) const {
  const NodeRecords* records = node(key);
  if (records == nullptr) return {};
  for (const auto& [held, id] : records->transitions) {
    if (held != property) continue;
    if (const auto found = transitions_.find(id); found != transitions_.end()) return found->second.current_value();
  }
  for (const std::uint64_t id : records->animations) {
    const auto found = animations_.find(id);
    if (found == animations_.end()) continue;
    if (AnimatedValue value = found->second.value_of(property); value.has_value()) return value;
  }
  return {};
}

bool TransitionEngine::has_live_records() const {
  for (const auto& [id, transition] : transitions_) {
    // The comparison depends on the enum's order: states declared before Finished count as live. A
    // filling animation doesn't count, although `animates` is still true for its node.
    if (transition.state < TransitionState::Finished) return true;
  }
  for (const auto& [id, instance] : animations_) {
    if (instance.state < AnimationPhase::Finished) return true;
  }
  return false;
}

bool TransitionEngine::animates(std::string_view key) const { return node(key) != nullptr; }

void TransitionEngine::for_each_animated_key(const std::function<void(std::string_view)>& visit) const {
  // The callback must not start, register or remove anything in this engine, as that can change
  // the map being walked.
  for (const auto& [key, records] : nodes_) visit(key);
}

// The pointer is good only while the record is held; `advance`, a sweep or `clear` can remove it.
const Transition* TransitionEngine::transition(std::string_view key, AnimatableProperty property) const {
  const NodeRecords* records = node(key);
  if (records == nullptr) return nullptr;
  for (const auto& [held, id] : records->transitions) {
    if (held != property) continue;
    if (const auto found = transitions_.find(id); found != transitions_.end()) return &found->second;
  }
  return nullptr;
}

const AnimationInstance* TransitionEngine::animation(AnimationId id) const {
  const auto found = animations_.find(id.value);
  return found == animations_.end() ? nullptr : &found->second;
}

// Ids come in order of registration and include animations that are filling, or cancelled but not
// yet removed.
std::vector<AnimationId> TransitionEngine::node_animations(std::string_view key) const {
  std::vector<AnimationId> out;
  if (const NodeRecords* records = node(key)) {
    for (const std::uint64_t id : records->animations) out.push_back({id});
  }
  return out;
}

// Drops undelivered events as well, and queues no cancel events for the records it removes.
void TransitionEngine::clear() {
  events_.clear();
  transitions_.clear();
  animations_.clear();
  nodes_.clear();
}

}  // namespace morva::scene
