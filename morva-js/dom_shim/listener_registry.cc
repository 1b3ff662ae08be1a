/*
 * Keeps listener functions under numeric ids and records which id listens on which target and
 * event type. A caller first turns a function into an id, then registers that id, so registrations
 * hold numbers and not engine values.
 */
#include "morva-js/dom_shim/listener_registry.h"

#include <algorithm>
#include <utility>

#include "morva-js/engine/v8/realm.h"

namespace morva::js {

std::uint64_t ListenerFunctionTable::id_for(EngineRealm& realm, ScriptValue function) {
  // A linear scan, since the map is ordered by id and functions can be matched only by the
  // engine's strict equality.
  for (const auto& [id, held] : functions_) {
    if (values_strictly_equal(realm, held, function)) return id;
  }
  // clear() does not reset the counter, so an id from before it never names a newer function.
  const std::uint64_t id = next_id_++;
  functions_.emplace(id, std::move(function));
  return id;
}

const ScriptValue* ListenerFunctionTable::function(std::uint64_t id) const {
  const auto found = functions_.find(id);
  return found == functions_.end() ? nullptr : &found->second;
}

bool ElementListenerRegistry::add(std::string_view target, std::string_view type, std::uint64_t listener_id,
                                  bool capture) {
  auto& by_type = targets[std::string(target)];
  auto& list = by_type[std::string(type)];
  // The capture flag is part of the identity: id 3 with capture on and id 3 with it off are two
  // registrations, while repeating either returns false and uses no sequence number.
  const bool present = std::ranges::any_of(list, [&](const ListenerRegistration& registration) {
    return registration.listener_id == listener_id && registration.capture == capture;
  });
  if (present) return false;
  list.push_back(ListenerRegistration{.listener_id = listener_id, .sequence = next_sequence++, .capture = capture});
  return true;
}

const std::vector<ListenerRegistration>& ElementListenerRegistry::registrations(std::string_view target,
                                                                              std::string_view type) const {
  // A static empty list gives the returned reference something lasting to refer to, and find()
  // creates no entries for unknown keys.
  static const std::vector<ListenerRegistration> kNone;
  const auto by_target = targets.find(target);
  if (by_target == targets.end()) return kNone;
  const auto by_type = by_target->second.find(type);
  return by_type == by_target->second.end() ? kNone : by_type->second;
}

}  // namespace morva::js
