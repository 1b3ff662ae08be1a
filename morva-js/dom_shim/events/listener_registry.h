// The page's native listener records: the listener functions by id, the listeners registered on elements by target
// key and event type, and the listeners of the two global targets (the window's, registered by its
// addEventListener natives). The event dispatch calls them in registration order, and re-checks each one against
// its registry before the call, so that a listener removed by an earlier one is not called. They hold engine
// values, so they are dropped before the engine. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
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
  // The id of a strictly equal function already held.
  [[nodiscard]] std::optional<std::uint64_t> find(EngineRealm& realm, const ScriptValue& function) const;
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
  // Removed after its first call.
  bool once = false;

  friend bool operator==(const ListenerRegistration&, const ListenerRegistration&) = default;
};

using ListenersByType = std::map<std::string, std::vector<ListenerRegistration>, std::less<>>;

struct ElementListenerRegistry {
  // Target key (a node id in decimal, or a view node's id) to event type to registrations, in registration order.
  std::map<std::string, ListenersByType, std::less<>> targets;
  // The sequence number of the next registration.
  std::uint64_t next_sequence = 0;

  // Registers a listener unless one with that id and capture flag is there already; true when it was added.
  bool add(std::string_view target, std::string_view type, std::uint64_t listener_id, bool capture);
  // The registrations of a target and type; empty when there are none.
  [[nodiscard]] const std::vector<ListenerRegistration>& registrations(std::string_view target,
                                                                       std::string_view type) const;
  // Whether a registration of that id and capture flag is still there.
  [[nodiscard]] bool holds(std::string_view target, std::string_view type, std::uint64_t listener_id,
                           bool capture) const;
};

enum class GlobalTarget : std::uint8_t { Window = 0, Document = 1 };
// "window" or "document", as log fields read.
[[nodiscard]] std::string_view global_target_name(GlobalTarget target);

// The capture and the bubble listeners of each global target by event type, one registration counter for both.
struct GlobalListenerRegistry {
  std::array<ListenersByType, 2> capture;
  std::array<ListenersByType, 2> bubble;
  std::uint64_t next_sequence = 0;

  // Appends a registration unless the listener is there already for this phase; true when it was added.
  bool add(GlobalTarget target, std::string_view type, std::uint64_t listener_id, bool capture_phase, bool once);
  // Removes the listener's registrations of this phase; a list left empty goes with them.
  void remove(GlobalTarget target, std::string_view type, std::uint64_t listener_id, bool capture_phase);
  [[nodiscard]] const std::vector<ListenerRegistration>& registrations(GlobalTarget target, std::string_view type,
                                                                       bool capture_phase) const;
  [[nodiscard]] bool holds(GlobalTarget target, std::string_view type, std::uint64_t listener_id,
                           bool capture_phase) const;
};

// The three records together, as the page's DOM bridge shares them with its runtime.
struct ListenerTables {
  ListenerFunctionTable functions;
  ElementListenerRegistry elements;
  GlobalListenerRegistry globals;

  // Drops every function and registration.
  void clear() { *this = ListenerTables{}; }
};

}  // namespace morva::js
