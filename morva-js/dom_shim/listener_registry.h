// The page's native listener records: the listener functions by id, and the listeners registered on elements by
// target key and event type. The event dispatch calls them in registration order. They hold engine values, so
// they belong to the page runtime, which drops them before its engine. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/engine/v8/script_value.h"

namespace morva::js {

class EngineRealm;

class ListenerFunctionTable {
 public:
  // The id of `function`: that of a strictly equal function already held, else a new one (ids from 1).
  [[nodiscard]] std::uint64_t id_for(EngineRealm& realm, ScriptValue function);
  // The function of an id; null for an id the table does not hold.
  [[nodiscard]] const ScriptValue* function(std::uint64_t id) const;
  [[nodiscard]] std::size_t size() const { return functions_.size(); }
  // Drops every function (page hide, release).
  void clear() { functions_.clear(); }

 private:
  std::map<std::uint64_t, ScriptValue> functions_;
  std::uint64_t next_id_ = 1;
};

struct ListenerRegistration {
  std::uint64_t listener_id = 0;
  std::uint64_t sequence = 0;
  bool capture = false;

  friend bool operator==(const ListenerRegistration&, const ListenerRegistration&) = default;
};

struct ElementListenerRegistry {
  // Target key (a node id in decimal, or a view node's id) to event type to registrations, in registration order.
  std::map<std::string, std::map<std::string, std::vector<ListenerRegistration>, std::less<>>, std::less<>> targets;
  // The sequence number of the next registration.
  std::uint64_t next_sequence = 0;

  // Registers a listener unless one with that id and capture flag is there already; true when it was added.
  bool add(std::string_view target, std::string_view type, std::uint64_t listener_id, bool capture);
  // The registrations of a target and type; empty when there are none.
  [[nodiscard]] const std::vector<ListenerRegistration>& registrations(std::string_view target,
                                                                       std::string_view type) const;
};

}  // namespace morva::js
