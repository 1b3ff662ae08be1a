/*
 * Keeps the records behind MutationObserver, ResizeObserver and IntersectionObserver, in state
 * shared between script and the code that changes or measures the document. Script calls the
 * functions installed on `__morva_native` to create observers and to edit the lists of who watches
 * what. A document change enters through the `queue_*` functions, which match it against the
 * mutation registrations and append a record to each interested observer's pending list, where it
 * stays until script takes it as JSON. A batch opened around several child-list changes must be
 * closed again for their records to be merged. For the resize and intersection families only the
 * watch lists and options are kept here, with no comparison of sizes.
 */
#include "morva-js/host_fns/observers.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"

namespace morva::js {

namespace {

using base::json::Json;

// Observer ids arrive as numbers: NaN and negatives give 0, large values saturate.
std::uint32_t observer_id(const NativeArgs& args, std::size_t index) {
  const double value = native_arg_f64(args, index, 0);
  // Written as a negated test so that NaN, for which each comparison is false, also ends up here.
  if (!(value > 0)) return 0;
  // Converting a double that does not fit the integer type is undefined behaviour, so the bound is
  // tested before the cast. Fractions are cut off: 2.9 gives 2 and 0.5 gives 0.
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(value);
}

// Reads the options from JSON text. Text that does not parse, or is not an object, is no error:
// the registration comes back with its target and id and all options at their defaults.
MutationRegistration registration_from_options(std::uint32_t id, std::string target, std::string_view options) {
  MutationRegistration registration{.target = std::move(target), .observer_id = id};
  const auto parsed = base::json::parse_json_text(options);
  if (!parsed || !parsed->is_object()) return registration;
  // An option counts only when it is a JSON true; a missing key, null or 1 reads as false. The
  // type is tested before `get`, which throws on a mismatch.
  const auto flag = [&](const char* name) {
    const auto at = parsed->find(name);
    return at != parsed->end() && at->is_boolean() && at->get<bool>();
  };
  registration.child_list = flag("childList");
  registration.attributes = flag("attributes");
  registration.character_data = flag("characterData");
  registration.subtree = flag("subtree");
  registration.attribute_old_value = flag("attributeOldValue");
  registration.character_data_old_value = flag("characterDataOldValue");
  if (const auto filter = parsed->find("attributeFilter"); filter != parsed->end() && filter->is_array()) {
    std::vector<std::string> names;
    for (const Json& name : *filter) {
      // Entries that are not strings are passed over, so one bad name does not spoil the rest of
      // the filter.
      if (name.is_string()) names.push_back(name.get<std::string>());
    }
    if (!names.empty()) registration.attribute_filter = std::move(names);
  }
  return registration;
}

// The result is never empty: bad JSON, a value that is not an array or an array without numbers
// gives the single threshold 0. Numbers keep their order and are neither sorted nor limited to a
// range, so [0.5, "x", 1] gives 0.5 and 1.
std::vector<float> thresholds_from(std::string_view text) {
  std::vector<float> thresholds;
  if (const auto parsed = base::json::parse_json_text(text); parsed && parsed->is_array()) {
    for (const Json& value : *parsed) {
      if (value.is_number()) thresholds.push_back(static_cast<float>(value.get<double>()));
    }
  }
  if (thresholds.empty()) thresholds.push_back(0.0f);
  return thresholds;
}

bool watches_kind(const MutationRegistration& registration, MutationRecordKind kind) {
  switch (kind) {
    case MutationRecordKind::ChildList:
      return registration.child_list;
    case MutationRecordKind::Attributes:
      return registration.attributes;
    case MutationRecordKind::CharacterData:
      return registration.character_data;
  }
  return false;
}

// Child-list records have no old value, so that kind answers false whatever the registration asked
// for.
bool wants_old_value(const MutationRegistration& registration, MutationRecordKind kind) {
  if (kind == MutationRecordKind::Attributes) return registration.attribute_old_value;
  if (kind == MutationRecordKind::CharacterData) return registration.character_data_old_value;
  return false;
}

// A registration sees a change on its own target, or on a descendant when it has `subtree`. The
// caller supplies the ancestors of the changed node; nothing is looked up in the document, so that
// list must match the tree the change belongs to.
bool sees(const MutationRegistration& registration, std::string_view target, std::span<const std::string> ancestors) {
  if (registration.target == target) return true;
  return registration.subtree && std::find(ancestors.begin(), ancestors.end(), registration.target) != ancestors.end();
}

// Works in two passes: the first gathers the interested observers, the second appends one copy of
// the record for each. If observer 7 watches a node and, with `subtree`, its parent, and only the
// second registration asks for old values, it still gets a single record, and that record carries
// the old value.
void queue_record(MutationObserverState& state, const MutationRecordEntry& record,
                  std::span<const std::string> ancestors, std::optional<std::string_view> old_value = std::nullopt) {
  // Each interested observer once, in the order of its first registration, and whether any of its matching
  // registrations asked for the old value.
  std::vector<std::pair<std::uint32_t, bool>> interested;
  for (const MutationRegistration& registration : state.registrations) {
    if (!watches_kind(registration, record.kind)) continue;
    if (!sees(registration, record.target, ancestors)) continue;
    // A filter narrows attribute records only; the other kinds pass it by.
    if (record.kind == MutationRecordKind::Attributes && registration.attribute_filter) {
      const auto& filter = *registration.attribute_filter;
      if (std::find(filter.begin(), filter.end(), record.attribute_name.value_or("")) == filter.end()) continue;
    }
    const bool old = wants_old_value(registration, record.kind);
    const auto at = std::find_if(interested.begin(), interested.end(),
                                 [&](const auto& entry) { return entry.first == registration.observer_id; });
    if (at == interested.end()) {
      interested.emplace_back(registration.observer_id, old);
    } else {
      at->second = at->second || old;
    }
  }
  for (const auto& [id, old] : interested) {
    // Indexing creates the pending list when this is the observer's first record since the last
    // take.
    MutationRecordEntry& queued = state.pending[id].emplace_back(record);
    // The old value goes on the copy and not on the shared record, so observers that did not ask
    // for it see none.
    if (old && old_value) queued.old_value = std::string(*old_value);
  }
}

// DOM, "remove": each subtree registration on the old parent or above keeps watching the removed node.
void add_transient_registrations(MutationObserverState& state, std::string_view parent,
                                 std::span<const std::string> ancestors, std::span<const std::string> removed) {
  if (removed.empty()) return;
  // The copies are gathered apart, because appending to `registrations` while looping over it
  // could invalidate the loop and would make it visit its own additions.
  std::vector<MutationRegistration> transients;
  for (const MutationRegistration& registration : state.registrations) {
    if (!registration.subtree) continue;
    if (registration.target != parent &&
        std::find(ancestors.begin(), ancestors.end(), registration.target) == ancestors.end()) {
      continue;
    }
    for (const std::string& node : removed) {
      MutationRegistration transient = registration;
      // A copy of a transient registration keeps the `source_target` it already has, so a chain
      // leads back to the registration script made. With "1" observed, removing "5" gives a
      // transient on 5 from source 1; removing "9" from under 5 then gives one on 9, also from
      // source 1. Observing "1" again can so drop both.
      if (!registration.transient) transient.source_target = registration.target;
      transient.target = node;
      transient.transient = true;
      transients.push_back(std::move(transient));
    }
  }
  for (MutationRegistration& transient : transients) state.registrations.push_back(std::move(transient));
}

// Works for any state whose `observations` carry an observer id and a target. A pair that is not
// present is no error.
template <class State>
void remove_observation(State& state, std::uint32_t id, std::string_view target) {
  std::erase_if(state.observations, [&](const auto& o) { return o.observer_id == id && o.target == target; });
}

template <class State>
void add_observation(State& state, std::uint32_t id, std::string target) {
  const bool present = std::any_of(state.observations.begin(), state.observations.end(),
                                   [&](const auto& o) { return o.observer_id == id && o.target == target; });
  // Observing the same target twice leaves the existing entry untouched, with whatever it holds
  // besides the two keys, so each pair of observer and target appears once.
  if (present) return;
  typename decltype(state.observations)::value_type observation;
  observation.target = std::move(target);
  observation.observer_id = id;
  state.observations.push_back(std::move(observation));
}

}  // namespace

// The names script sees as a record's `type`. The return after the switch covers a value outside
// the enumeration.
std::string_view mutation_record_type(MutationRecordKind kind) {
  switch (kind) {
    case MutationRecordKind::ChildList:
      return "childList";
    case MutationRecordKind::Attributes:
      return "attributes";
    case MutationRecordKind::CharacterData:
      return "characterData";
  }
  return "childList";
}

std::string_view observer_family_name(ObserverFamily family) {
  switch (family) {
    case ObserverFamily::Mutation:
      return "MutationObserver";
    case ObserverFamily::Resize:
      return "ResizeObserver";
    case ObserverFamily::Intersection:
      return "IntersectionObserver";
  }
  return "MutationObserver";
}

namespace {

using NamedNative = std::pair<std::string_view, NativeFn>;

// Each closure captures its own copy of the cell handle, so it does not depend on the reference
// passed in here.
std::vector<NamedNative> mutation_natives(const base::SharedCell<MutationObserverState>& mutation) {
  return {
      {"createMutationObserver",
       [mutation](const NativeArgs&) -> base::Result<ScriptValue> {
         auto state = mutation.borrow_mut();
         // The counter is raised first and then returned, unlike in the other two families: from a
         // counter at 4 this gives 5, while `createResizeObserver` gives 4 and leaves 5.
         state->next_id += 1;
         return ScriptValue::number(state->next_id);
       }},
      {"mutObObserve",
       [mutation](const NativeArgs& args) -> base::Result<ScriptValue> {
         const std::uint32_t id = observer_id(args, 0);
         MutationRegistration registration =
             registration_from_options(id, native_arg_string(args, 1), native_arg_string(args, 2));
         // Borrowed only after the arguments are read and the options parsed, so the borrow covers
         // just the change to the list.
         auto state = mutation.borrow_mut();
         // Observing a target again replaces its registration and drops the transient ones made from it.
         std::erase_if(state->registrations, [&](const MutationRegistration& r) {
           return r.observer_id == id &&
                  (r.target == registration.target || (r.transient && r.source_target == registration.target));
         });
         state->registrations.push_back(std::move(registration));
         return ScriptValue::undefined();
       }},
      {"mutObDisconnect",
       [mutation](const NativeArgs& args) -> base::Result<ScriptValue> {
         const std::uint32_t id = observer_id(args, 0);
         auto state = mutation.borrow_mut();
         std::erase_if(state->registrations, [&](const MutationRegistration& r) { return r.observer_id == id; });
         // Records not yet taken go with the registrations, so a disconnected observer has nothing
         // left to deliver.
         state->pending.erase(id);
         return ScriptValue::undefined();
       }},
      {"mutObBatch",
       [mutation](const NativeArgs& args) -> base::Result<ScriptValue> {
         auto state = mutation.borrow_mut();
         // A non-zero argument opens a batch; zero, the value used when the argument is absent,
         // closes one.
         if (native_arg_f64(args, 0, 0) != 0) {
           open_child_list_batch(*state);
         } else {
           close_child_list_batch(*state);
         }
         return ScriptValue::undefined();
       }},
      {"mutObDeliveryRan",
       [mutation](const NativeArgs&) -> base::Result<ScriptValue> {
         auto state = mutation.borrow_mut();
         state->delivery_queued = false;
         // The nodes removed since the last delivery stop being watched for their old ancestors' observers.
         drop_transient_registrations(*state);
         return ScriptValue::undefined();
       }},
      {"mutObTakeRecords",
       [mutation](const NativeArgs& args) -> base::Result<ScriptValue> {
         const std::uint32_t id = observer_id(args, 0);
         std::vector<MutationRecordEntry> records;
         {
           // The inner scope ends the borrow before the JSON is built. Taking empties the list, so
           // a second call without new changes gives an empty array.
           auto state = mutation.borrow_mut();
           if (const auto at = state->pending.find(id); at != state->pending.end()) {
             records = std::move(at->second);
             state->pending.erase(at);
           }
         }
         return ScriptValue::string(mutation_records_json(records));
       }},
  };
}

// Ids are counted per family: the same number can name a resize observer and an observer of
// another family, and each function looks only in its own state.
std::vector<NamedNative> resize_natives(const base::SharedCell<ResizeObserverState>& resize) {
  return {
      {"createResizeObserver",
       [resize](const NativeArgs&) -> base::Result<ScriptValue> {
         auto state = resize.borrow_mut();
         return ScriptValue::number(state->next_id++);
       }},
      {"resizeObObserve",
       [resize](const NativeArgs& args) -> base::Result<ScriptValue> {
         // The borrow is a temporary that lasts to the end of the statement, so it covers the
         // whole call.
         add_observation(*resize.borrow_mut(), observer_id(args, 0), native_arg_string(args, 1));
         return ScriptValue::undefined();
       }},
      {"resizeObUnobserve",
       [resize](const NativeArgs& args) -> base::Result<ScriptValue> {
         remove_observation(*resize.borrow_mut(), observer_id(args, 0), native_arg_string(args, 1));
         return ScriptValue::undefined();
       }},
      {"resizeObDisconnect",
       [resize](const NativeArgs& args) -> base::Result<ScriptValue> {
         const std::uint32_t id = observer_id(args, 0);
         std::erase_if(resize.borrow_mut()->observations,
                       [&](const ResizeObservation& o) { return o.observer_id == id; });
         return ScriptValue::undefined();
       }},
  };
}

std::vector<NamedNative> intersection_natives(const base::SharedCell<IntersectionObserverState>& intersection) {
  return {
      {"createIntersectionObserver",
       [intersection](const NativeArgs& args) -> base::Result<ScriptValue> {
         IntersectionOptions options{.thresholds = thresholds_from(native_arg_string(args, 0)),
                                     .root_margin = static_cast<float>(native_arg_f64(args, 1, 0))};
         auto state = intersection.borrow_mut();
         // The id and its options are stored under one borrow, before script learns the id and can
         // observe with it.
         const std::uint32_t id = state->next_id++;
         state->options.insert_or_assign(id, std::move(options));
         return ScriptValue::number(id);
       }},
      {"intersectionObObserve",
       [intersection](const NativeArgs& args) -> base::Result<ScriptValue> {
         add_observation(*intersection.borrow_mut(), observer_id(args, 0), native_arg_string(args, 1));
         return ScriptValue::undefined();
       }},
      {"intersectionObUnobserve",
       [intersection](const NativeArgs& args) -> base::Result<ScriptValue> {
         remove_observation(*intersection.borrow_mut(), observer_id(args, 0), native_arg_string(args, 1));
         return ScriptValue::undefined();
       }},
      {"intersectionObDisconnect",
       [intersection](const NativeArgs& args) -> base::Result<ScriptValue> {
         const std::uint32_t id = observer_id(args, 0);
         auto state = intersection.borrow_mut();
         std::erase_if(state->observations, [&](const IntersectionObservation& o) { return o.observer_id == id; });
         state->options.erase(id);
         return ScriptValue::undefined();
       }},
  };
}

std::vector<NamedNative> family_natives(ObserverFamily family, const ObserverStates& states) {
  switch (family) {
    case ObserverFamily::Mutation:
      return mutation_natives(states.mutation);
    case ObserverFamily::Resize:
      return resize_natives(states.resize);
    case ObserverFamily::Intersection:
      return intersection_natives(states.intersection);
  }
  return {};
}

}  // namespace

// Installs one family per call. `__morva_native` must already exist in the realm, or the call
// fails with the family's name in the message. The functions are set one by one, so a failure
// part-way leaves those set earlier in place.
base::Result<void> install_observer_natives(EngineRealm& realm, ObserverFamily family, const ObserverStates& states) {
  MORVA_TRY_ASSIGN(ScriptValue native, get_global(realm, "__morva_native"));
  if (native.is_undefined() || native.is_null()) {
    return base::fail("__morva_native not found; " + std::string(observer_family_name(family)) +
                      " natives not installed");
  }
  for (auto& [name, fn] : family_natives(family, states)) {
    MORVA_TRY(set_function_property(realm, native, name, std::move(fn)));
  }
  return {};
}

// Call it once per change with the parent as `target` and the parent's ancestors; the removed
// nodes then stay watched through transient registrations until the next delivery.
void queue_child_list_records(MutationObserverState& state, std::string_view target,
                              std::span<const std::string> ancestors, std::vector<std::string> added,
                              std::vector<std::string> removed, ChildListSiblings siblings) {
  const MutationRecordEntry record{.target = std::string(target),
                                   .added_nodes = std::move(added),
                                   .removed_nodes = std::move(removed),
                                   .previous_sibling = std::move(siblings.previous),
                                   .next_sibling = std::move(siblings.next),
                                   .kind = MutationRecordKind::ChildList};
  queue_record(state, record, ancestors);
  // `queue_record` copies the record for each observer, so its list of removed nodes is still
  // whole here.
  add_transient_registrations(state, target, ancestors, record.removed_nodes);
}

// Without an `old_value`, even observers that asked for one get null in the JSON.
void queue_attribute_records(MutationObserverState& state, std::string_view target,
                             std::span<const std::string> ancestors, std::string_view attribute_name,
                             std::optional<std::string_view> old_value) {
  const MutationRecordEntry record{.target = std::string(target),
                                   .attribute_name = std::string(attribute_name),
                                   .kind = MutationRecordKind::Attributes};
  queue_record(state, record, ancestors, old_value);
}

void queue_character_data_records(MutationObserverState& state, std::string_view target,
                                  std::span<const std::string> ancestors, std::optional<std::string_view> old_value) {
  const MutationRecordEntry record{.target = std::string(target), .kind = MutationRecordKind::CharacterData};
  queue_record(state, record, ancestors, old_value);
}

// Drops them for all observers at once; registrations made by script and records already pending
// stay.
void drop_transient_registrations(MutationObserverState& state) {
  std::erase_if(state.registrations, [](const MutationRegistration& r) { return r.transient; });
}

// Batches nest, and only the outermost one notes how long each pending list is. Those marks
// separate earlier records, which must stay as they are, from the records of the batch.
void open_child_list_batch(MutationObserverState& state) {
  if (state.batch_depth++ > 0) return;
  state.batch_marks.clear();
  for (const auto& [id, records] : state.pending) state.batch_marks[id] = records.size();
}

// Merges neighbouring child-list records with the same target, in place. With a mark of 2 and five
// records, where 2 and 3 are child lists of A and 4 of B, record 3 joins record 2, record 4 moves
// to slot 3 and the list shrinks to four. A record of another kind or target in between keeps two
// records apart.
void close_child_list_batch(MutationObserverState& state) {
  // A close without an open does nothing, and an inner close only lowers the depth.
  if (state.batch_depth == 0 || --state.batch_depth > 0) return;
  for (auto& [id, records] : state.pending) {
    const auto mark = state.batch_marks.find(id);
    // A list without a mark began during the batch and is merged from its start. The minimum keeps
    // the start inside a list that became shorter because script took its records meanwhile.
    const std::size_t from = std::min(mark == state.batch_marks.end() ? 0 : mark->second, records.size());
    std::size_t kept = from;
    for (std::size_t i = from; i < records.size(); ++i) {
      MutationRecordEntry& record = records[i];
      // The first record of the batch has nothing to join; without this test it could be merged
      // into one queued before the batch.
      if (kept > from) {
        MutationRecordEntry& last = records[kept - 1];
        if (last.kind == MutationRecordKind::ChildList && record.kind == MutationRecordKind::ChildList &&
            last.target == record.target) {
          last.added_nodes.insert(last.added_nodes.end(), record.added_nodes.begin(), record.added_nodes.end());
          last.removed_nodes.insert(last.removed_nodes.end(), record.removed_nodes.begin(),
                                    record.removed_nodes.end());
          // The merged record spans the whole run: it keeps the first record's previous sibling
          // and takes the last one's next sibling.
          last.next_sibling = std::move(record.next_sibling);
          continue;
        }
      }
      // Skips the move while nothing has been merged yet, as it would move a record onto itself.
      if (kept != i) records[kept] = std::move(record);
      ++kept;
    }
    records.resize(kept);
  }
  state.batch_marks.clear();
}

// Each entry has all eight keys: absent optional values become null and empty node lists become
// empty arrays, so script need not test for missing members.
std::string mutation_records_json(std::span<const MutationRecordEntry> records) {
  Json list = Json::array();
  for (const MutationRecordEntry& record : records) {
    Json entry = Json::object();
    entry["type"] = std::string(mutation_record_type(record.kind));
    entry["target"] = record.target;
    entry["addedNodes"] = record.added_nodes;
    entry["removedNodes"] = record.removed_nodes;
    entry["previousSibling"] = record.previous_sibling ? Json(*record.previous_sibling) : Json(nullptr);
    entry["nextSibling"] = record.next_sibling ? Json(*record.next_sibling) : Json(nullptr);
    entry["attributeName"] = record.attribute_name ? Json(*record.attribute_name) : Json(nullptr);
    entry["oldValue"] = record.old_value ? Json(*record.old_value) : Json(nullptr);
    list.push_back(std::move(entry));
  }
  return base::json::to_text(list);
}

// Returns the border-box size of the first target, in the order given, that can be measured. Ids
// that do not parse, nodes the document does not hold and nodes without a layout fragment are
// passed over; if none is left the answer is empty, which differs from a size of 0 by 0.
std::optional<MeasuredTarget> first_measured_target(const web::ViewDocument& document,
                                                    std::span<const std::string> targets) {
  for (const std::string& target : targets) {
    const auto id = web::parse_u32(target);
    // The membership test comes first, so geometry is only asked for a node the document holds.
    if (!id || !document.contains(*id)) continue;
    const auto& fragment = web::geometry(document, *id).layout_fragment;
    if (!fragment) continue;
    return MeasuredTarget{target, fragment->border_rect.width, fragment->border_rect.height};
  }
  return std::nullopt;
}

}  // namespace morva::js
