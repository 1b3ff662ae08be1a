/*
 * Keeps each listener function once under a numeric id and stores registrations that refer to it
 * by that id only. A caller gets the id from the function table, then adds it to the element or
 * the global registry, and resolves it back to a function for the call. Both registries treat the
 * same id with the same capture flag as a duplicate, and each numbers its registrations with its
 * own counter.
 */
#include "morva-js/dom_shim/events/listener_registry.h"

#include <algorithm>
#include <utility>

#include "morva-js/engine/v8/realm.h"

namespace morva::js {

namespace {

// Lets the lookups return a reference on a miss without inserting an entry or pointing at a
// temporary.
const std::vector<ListenerRegistration> kNoListeners;

const std::vector<ListenerRegistration>& listed(const ListenersByType& by_type, std::string_view type) {
  const auto found = by_type.find(type);
  return found == by_type.end() ? kNoListeners : found->second;
}

// `once` takes no part in the match, so two registrations that differ only in it count as the same
// one.
bool holds_in(const std::vector<ListenerRegistration>& list, std::uint64_t listener_id, bool capture) {
  return std::ranges::any_of(list, [&](const ListenerRegistration& registration) {
    return registration.listener_id == listener_id && registration.capture == capture;
  });
}

}  // namespace

// Registering A, B and A again gives 1, 2 and 1. The table's own `clear` leaves `next_id_` alone,
// so an old id does not come to name a newer function; `ListenerTables::clear` replaces the table
// and starts again from 1.
std::uint64_t ListenerFunctionTable::id_for(EngineRealm& realm, ScriptValue function) {
  if (const std::optional<std::uint64_t> held = find(realm, function)) return *held;
  const std::uint64_t id = next_id_++;
  functions_.emplace(id, std::move(function));
  return id;
}

std::optional<std::uint64_t> ListenerFunctionTable::find(EngineRealm& realm, const ScriptValue& function) const {
  for (const auto& [id, held] : functions_) {
    // The map is ordered by id, so finding a function means comparing the held values one by one,
    // and the cost grows with their number.
    if (values_strictly_equal(realm, held, function)) return id;
  }
  return std::nullopt;
}

// The pointer goes into a map node: adding other functions leaves it valid, `clear` does not.
const ScriptValue* ListenerFunctionTable::function(std::uint64_t id) const {
  const auto found = functions_.find(id);
  return found == functions_.end() ? nullptr : &found->second;
}

bool ElementListenerRegistry::add(std::string_view target, std::string_view type, std::uint64_t listener_id,
                                  bool capture) {
  auto& by_type = targets[std::string(target)];
  auto& list = by_type[std::string(type)];
  if (holds_in(list, listener_id, capture)) return false;
  // The counter moves only for an accepted registration: the first add gets 0, a repeat is
  // refused, and the same id with the other capture flag gets 1.
  list.push_back(ListenerRegistration{.listener_id = listener_id, .sequence = next_sequence++, .capture = capture});
  return true;
}

const std::vector<ListenerRegistration>& ElementListenerRegistry::registrations(std::string_view target,
                                                                              std::string_view type) const {
  const auto by_target = targets.find(target);
  return by_target == targets.end() ? kNoListeners : listed(by_target->second, type);
}

bool ElementListenerRegistry::holds(std::string_view target, std::string_view type, std::uint64_t listener_id,
                                    bool capture) const {
  return holds_in(registrations(target, type), listener_id, capture);
}

std::string_view global_target_name(GlobalTarget target) {
  return target == GlobalTarget::Window ? "window" : "document";
}

bool GlobalListenerRegistry::add(GlobalTarget target, std::string_view type, std::uint64_t listener_id,
                                 bool capture_phase, bool once) {
  // The enum value is the array index (Window 0, Document 1), so a further target needs larger
  // arrays.
  auto& by_type = (capture_phase ? capture : bubble)[static_cast<std::size_t>(target)];
  auto& list = by_type[std::string(type)];
  // A repeat with another `once` is refused too, and the first registration keeps its flag.
  if (holds_in(list, listener_id, capture_phase)) return false;
  list.push_back(ListenerRegistration{
      .listener_id = listener_id, .sequence = next_sequence++, .capture = capture_phase, .once = once});
  return true;
}

void GlobalListenerRegistry::remove(GlobalTarget target, std::string_view type, std::uint64_t listener_id,
                                    bool capture_phase) {
  auto& by_type = (capture_phase ? capture : bubble)[static_cast<std::size_t>(target)];
  const auto found = by_type.find(type);
  if (found == by_type.end()) return;
  // Erasing moves later entries, and the next step may delete the list itself, so a reference
  // obtained from `registrations` must not be used across this call.
  std::erase_if(found->second, [&](const ListenerRegistration& registration) {
    return registration.listener_id == listener_id && registration.capture == capture_phase;
  });
  if (found->second.empty()) by_type.erase(found);
}

const std::vector<ListenerRegistration>& GlobalListenerRegistry::registrations(GlobalTarget target,
                                                                             std::string_view type,
                                                                             bool capture_phase) const {
  return listed((capture_phase ? capture : bubble)[static_cast<std::size_t>(target)], type);
}

bool GlobalListenerRegistry::holds(GlobalTarget target, std::string_view type, std::uint64_t listener_id,
                                   bool capture_phase) const {
  return holds_in(registrations(target, type, capture_phase), listener_id, capture_phase);
}

}  // namespace morva::js
