// The native side of MutationObserver, ResizeObserver and IntersectionObserver. The browser compatibility shim
// keeps each observer's callback in the page and asks twelve natives on `__morva_native` (four per family, set by
// the page runtime's construction after that shim) for ids and the observation bookkeeping; DOM writes queue
// mutation records through the builders below, and the page runtime's tick drains them and measures the observed
// boxes.
//
// Targets cross as node id texts (the element's `__node_id`, or the empty text for a non-node). None of the
// natives throws for bad input: unparsable options fall back as documented, unknown ids change nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

class EngineRealm;

enum class MutationRecordKind : std::uint8_t { ChildList = 0, Attributes = 1, CharacterData = 2 };

// The target text that names the page's document, which has no node id of its own: the last ancestor of every
// node connected to the document.
inline constexpr std::string_view kDocumentTarget = "document";

// "childList", "attributes" or "characterData".
[[nodiscard]] std::string_view mutation_record_type(MutationRecordKind kind);

struct MutationRegistration {
  std::string target;
  // None: every attribute. An empty filter in the options also means none.
  std::optional<std::vector<std::string>> attribute_filter;
  bool child_list = false;
  bool attributes = false;
  bool character_data = false;
  bool subtree = false;
  bool attribute_old_value = false;
  bool character_data_old_value = false;
  // Made for a node removed from an observed subtree: it keeps that node's subtree observed until the next
  // delivery, which drops it.
  bool transient = false;
  // A transient one's: the target of the observer's own registration it came from (through other transient ones),
  // whose next observe() drops it.
  std::string source_target;
  std::uint32_t observer_id = 0;
};

struct MutationRecordEntry {
  std::string target;
  std::vector<std::string> added_nodes;       // childList only
  std::vector<std::string> removed_nodes;     // childList only
  std::optional<std::string> attribute_name;  // attributes only
  // The siblings around the added or removed nodes (childList only).
  std::optional<std::string> previous_sibling;
  std::optional<std::string> next_sibling;
  // Only for a registration that asked for old values, and only where the value existed.
  std::optional<std::string> old_value;
  MutationRecordKind kind = MutationRecordKind::ChildList;

  friend bool operator==(const MutationRecordEntry&, const MutationRecordEntry&) = default;
};

struct MutationObserverState {
  std::vector<MutationRegistration> registrations;  // in observe order
  std::map<std::uint32_t, std::vector<MutationRecordEntry>> pending;
  // The last id handed out; ids start at 1.
  std::uint32_t next_id = 0;
  // An open batch of tree changes (nested opens count) and each observer's record count when it opened.
  std::uint32_t batch_depth = 0;
  std::map<std::uint32_t, std::size_t> batch_marks;
  // A delivery of the pending records is queued as a microtask of the page (cleared when it runs), and how many
  // of the realm's microtask queues had been dropped then: a queue dropped since took the delivery with it.
  bool delivery_queued = false;
  std::uint64_t queued_after_drops = 0;
};

struct ResizeObservation {
  std::string target;
  std::uint32_t observer_id = 0;
  float last_width = 0;
  float last_height = 0;
};

struct ResizeObserverState {
  std::vector<ResizeObservation> observations;
  std::uint32_t next_id = 1;
};

struct IntersectionObservation {
  std::string target;
  std::uint32_t observer_id = 0;
  // -1 until the first measurement.
  float last_ratio = -1.0f;
  bool last_intersecting = false;
};

struct IntersectionOptions {
  std::vector<float> thresholds;
  float root_margin = 0;  // CSS pixels
};

struct IntersectionObserverState {
  std::vector<IntersectionObservation> observations;
  std::map<std::uint32_t, IntersectionOptions> options;
  // The page viewport given at creation, for the tick.
  double viewport_width = 0;
  double viewport_height = 0;
  std::uint32_t next_id = 1;
};

// The three states of a page, each in its own cell; the natives' closures hold copies of the handles.
struct ObserverStates {
  base::SharedCell<MutationObserverState> mutation = base::SharedCell<MutationObserverState>::make();
  base::SharedCell<ResizeObserverState> resize = base::SharedCell<ResizeObserverState>::make();
  base::SharedCell<IntersectionObserverState> intersection = base::SharedCell<IntersectionObserverState>::make();
};

enum class ObserverFamily : std::uint8_t { Mutation, Resize, Intersection };

// "MutationObserver", "ResizeObserver" or "IntersectionObserver".
[[nodiscard]] std::string_view observer_family_name(ObserverFamily family);

// Sets the family's natives on `__morva_native`, each holding the family's state: createMutationObserver,
// mutObObserve, mutObDisconnect, mutObTakeRecords, mutObBatch (1 opens a batch, 0 closes it); createResizeObserver, resizeObObserve, resizeObUnobserve,
// resizeObDisconnect; createIntersectionObserver, intersectionObObserve, intersectionObUnobserve,
// intersectionObDisconnect. Without a `__morva_native` (undefined or null) it fails with "__morva_native not
// found; <family> natives not installed"; a failed read or property set gives that error's own text.
[[nodiscard]] base::Result<void> install_observer_natives(EngineRealm& realm, ObserverFamily family,
                                                          const ObserverStates& states);

// ---- Record builders, called for every DOM write ----
//
// `ancestors` are the target's ancestor ids, nearest first. A registration matches when its flag for the kind is
// set and its target is the record's target, or it watches the subtree of one of the ancestors; an attribute
// record must also pass the registration's filter. An observer matched by several registrations gets one
// record, with the old value when any of them asked for it. Observers get their records in registration order.

struct ChildListSiblings {
  std::optional<std::string> previous;
  std::optional<std::string> next;
};
// Every removed node also gets a transient registration for each subtree registration that saw it leave.
void queue_child_list_records(MutationObserverState& state, std::string_view target,
                              std::span<const std::string> ancestors, std::vector<std::string> added,
                              std::vector<std::string> removed, ChildListSiblings siblings = {});
// Any attribute: a class or id write reaches observers as a style write does. `old_value` is none for an
// attribute that was absent.
void queue_attribute_records(MutationObserverState& state, std::string_view target,
                             std::span<const std::string> ancestors, std::string_view attribute_name,
                             std::optional<std::string_view> old_value = std::nullopt);
void queue_character_data_records(MutationObserverState& state, std::string_view target,
                                  std::span<const std::string> ancestors,
                                  std::optional<std::string_view> old_value = std::nullopt);
// At each delivery: the transient registrations end.
void drop_transient_registrations(MutationObserverState& state);

// One DOM operation made of several tree changes (replaceChild, inserting a fragment's children, replaceChildren):
// when the outermost batch closes, the consecutive childList records it queued on one target become one record
// (the nodes in order, the first record's previous sibling and the last one's next sibling), as the DOM queues
// a single record for such an operation.
void open_child_list_batch(MutationObserverState& state);
void close_child_list_batch(MutationObserverState& state);

// The records as the page receives them: an array of {type, target, addedNodes, removedNodes, previousSibling,
// nextSibling, attributeName, oldValue}, null where a record has none.
[[nodiscard]] std::string mutation_records_json(std::span<const MutationRecordEntry> records);

// The first of `targets` that names a live node of the document with a laid-out box, with the box's size.
struct MeasuredTarget {
  std::string target;
  float width = 0;
  float height = 0;
  friend bool operator==(const MeasuredTarget&, const MeasuredTarget&) = default;
};
[[nodiscard]] std::optional<MeasuredTarget> first_measured_target(const web::ViewDocument& document,
                                                                  std::span<const std::string> targets);

}  // namespace morva::js
