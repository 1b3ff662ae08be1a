// One page's DOM-bridge state, shared by the element and document natives, the page runtime and the focus
// dispatch: the focus record and the queues the natives fill for the runtime, the node registry, the shim's own
// style sheets and cascade, and handles to the layout-read state and the mutation observers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-css/shared_style.h"
#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/node_registry.h"
#include "morva-js/dom_shim/core/shim_stylesheet.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/host_fns/observers.h"
#include "morva-web/dom/id_index_generation.h"

namespace morva::web {
struct PropertyRegistry;
}  // namespace morva::web

namespace morva::js {

// A "focus" or "blur" a script's focus or blur made, waiting for the script side or the tick.
struct FocusEventEntry {
  std::string type;
  NodeId target = 0;
  std::optional<NodeId> related;

  friend bool operator==(const FocusEventEntry&, const FocusEventEntry&) = default;
};

// The page's one focus record, shared by its input (pointer, keys, Tab, agents), the DOM bridge's natives and the
// page runtime's tick.
struct FocusState {
  std::optional<NodeId> focused;
  // Whether the focused node takes typing, and the node that was recorded for.
  bool text_entry = false;
  std::optional<NodeId> text_entry_node;
  // True while a user-input event is being dispatched: only then may a script move focus away from a text entry
  // or a menu item.
  bool user_input_dispatch_active = false;
  // The focus changes scripts made, oldest first.
  std::vector<FocusEventEntry> pending;
};

struct PendingMaterialisation {
  std::string node_id;
  std::string parent_id;

  friend bool operator==(const PendingMaterialisation&, const PendingMaterialisation&) = default;
};

// The elements a parser-blocking script may find by id: while not empty, only these. Every change takes a new
// epoch, which the page-side cache of id lookups compares; epochs are drawn from the documents' id generation
// count, so the page side sees them move that count too.
class VisibleIds {
 public:
  VisibleIds() = default;
  VisibleIds& operator=(std::unordered_set<NodeId> ids) {
    ids_ = std::move(ids);
    epoch_ = web::IdIndexGeneration::draw();
    return *this;
  }
  void insert(NodeId id) {
    ids_.insert(id);
    epoch_ = web::IdIndexGeneration::draw();
  }
  void clear() {
    if (ids_.empty()) return;
    ids_.clear();
    epoch_ = web::IdIndexGeneration::draw();
  }
  [[nodiscard]] bool empty() const { return ids_.empty(); }
  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] bool contains(NodeId id) const { return ids_.contains(id); }
  [[nodiscard]] const std::unordered_set<NodeId>& ids() const { return ids_; }
  [[nodiscard]] std::uint64_t epoch() const { return epoch_; }

 private:
  std::unordered_set<NodeId> ids_;
  std::uint64_t epoch_ = 0;
};

// What the id lookups of the page side were last told: the document's id index generation and the filter's epoch
// they were made at, and the stamp that names the pair (a new one whenever either changes).
struct IdLookupStamp {
  std::uint64_t id_index_generation = 0;
  std::uint64_t visible_epoch = 0;
  std::uint64_t stamp = 0;
};

struct PageDomState {
  PageDomState(NodeRegistry registry, double viewport_width, double viewport_height);

  NodeRegistry registry;
  std::string ready_state = "loading";
  // The page's focus; the page runtime hands the bridge the one its input keeps.
  base::SharedCell<FocusState> focus{FocusState{}};
  // Nodes whose script click awaits dispatch by the page runtime.
  std::vector<NodeId> click_queue;
  // Nodes whose script click was dispatched and allowed, and whose runtime defaults await the page runtime.
  std::vector<NodeId> click_defaults_queue;
  // The page's style sheets changed through a style element's text.
  bool style_sheets_changed = false;
  std::optional<base::SharedCell<LayoutReadState>> layout_read;
  std::optional<base::SharedCell<MutationObserverState>> mutation_observers;
  // The page's own engine (set when the bridge is installed on it): mutation records queue their delivery there,
  // never on whatever engine happens to be current on the thread.
  RealmHandle realm;
  // While not empty, the document natives' id lookups find only these elements.
  VisibleIds script_visible;
  // The elements the parser made after the blocking script that runs: its id lookups do not find them (the
  // elements scripts make are found from the start).
  VisibleIds script_hidden;
  IdLookupStamp id_lookup_stamp;
  const web::PropertyRegistry* properties;
  double viewport_width = 0;
  double viewport_height = 0;

  // The computed styles of a page without a live document (a precompiled view's), by node id. A page with one
  // reads its nodes' styles in place.
  std::unordered_map<NodeId, css::SharedStyle> computed_styles;

  // The shim's own cascade: the style texts it was handed, their rules, and the custom properties of the root
  // rules (":root", "html", "*").
  std::vector<std::string> style_sheet_texts;
  std::vector<ShimRule> shim_rules;
  std::map<std::string, std::string, std::less<>> root_custom_properties;
  // The width its style-sheet parser resolves "@media" against.
  double shim_parser_width = 0;

  // The inline styles of a page without a live document (a precompiled view's), by node id: property name to
  // value text. A page with one reads its elements' style attributes.
  std::unordered_map<NodeId, std::map<std::string, std::string, std::less<>>> inline_styles;
  // Insertions of registry nodes that the tick completes as view operations (node id text, parent id text).
  std::vector<PendingMaterialisation> pending_materialisations;
  // The logic mutations queued for the tick to return, oldest first.
  std::vector<ir::IrMutation> logic_mutations;
};

}  // namespace morva::js
