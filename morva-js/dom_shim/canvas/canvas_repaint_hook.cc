#include "morva-js/dom_shim/canvas/canvas_repaint_hook.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "morva-js/dom_shim/core/bridge_helpers.h"

namespace morva::js {

namespace {

// The canvases noted since the dirty set last handed over a batch.
struct Noted {
  std::uint64_t batch = 0;
  std::unordered_set<web::NodeId> nodes;
};

}  // namespace

std::function<void(std::string_view node)> canvas_repaint_hook(base::SharedCell<web::DirtySet> dirty,
                                                               std::function<void()> wake) {
  auto noted = std::make_shared<Noted>();
  return [dirty = std::move(dirty), wake = std::move(wake), noted](std::string_view node) {
    const std::optional<NodeId> id = parse_node_id(node);
    if (id) {
      auto set = dirty.borrow_mut();
      // A note made while a commit runs waits on the deferred side for the next batch, like one made after it.
      const std::uint64_t batch = set->batches_taken();
      if (batch != noted->batch) {
        noted->batch = batch;
        noted->nodes.clear();
      }
      if (!noted->nodes.insert(*id).second) return;
      set->note_mutation(web::MutationNote{.kind = {web::MutationKind::Repaint{.property = 42, .value_changed = 0}},
                                           .node = *id,
                                           .flags = web::mutation_flags::kRepaint});
    }
    if (wake) wake();
  };
}

}  // namespace morva::js
