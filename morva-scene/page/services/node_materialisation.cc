/*
 * Turns the insertions scripts have queued into diff mutations and returns them together with the
 * mutations already waiting. Each insertion is exported from the live document, reported to the
 * view bridge and the mutation observers, then appended to the page's mutation queue, which is
 * emptied last. Without a document or a mutation layer the insertions stay pending and only the
 * queue is returned.
 */
#include "morva-scene/page/services/node_materialisation.h"

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-web/dom/dynamic_export.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/style/cascade/inline_svg.h"

namespace morva::scene {

namespace {

spdlog::logger& materialisation_log() { return base::logger("morva_scene::web_page_runtime::tick"); }

// Looks at direct children only; an unknown id, or a node holding nothing but text, gives false.
bool has_element_child(const web::ViewDocument& document, js::NodeId id) {
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return false;
  for (const js::NodeId child : node->children) {
    if (document.is_element(child)) return true;
  }
  return false;
}

// The operations of one insertion: the live subtree, then the registry parent's children.
std::vector<ir::IrDiffOp> insertion_operations(const web::ViewDocument& document, const js::NodeRegistry& registry,
                                               js::NodeId node, const std::string& parent) {
  // The subtree goes first, so the child list that follows names nodes already added.
  std::vector<ir::IrDiffOp> operations;
  document.export_dynamic_subtree(node, web::DynamicExportContext{}, operations);
  if (registry.get(parent) != nullptr) {
    // The list comes from the registry, not the document. A registered parent without a list is
    // sent with no children; an unregistered one gets no operation.
    ir::IrDiffOp::ParentChildren children{.parent = parent};
    if (const std::vector<std::string>* listed = registry.children(parent)) children.children = *listed;
    operations.push_back(ir::IrDiffOp{std::move(children)});
  }
  return operations;
}

// What the view bridge and the observers learn of the operations.
void track_operations(js::PageDomState& page, js::ViewBridgeState& bridge,
                      const std::vector<ir::IrDiffOp>& operations) {
  for (const ir::IrDiffOp& operation : operations) {
    if (const auto* added = std::get_if<ir::IrDiffOp::AddNodes>(&operation.value)) {
      for (const ir::IrViewNode& node : added->nodes) {
        js::mark_dirty_id(bridge, node.id, "track_dirty_ops_phase_one/AddNodes");
        // A node the registry gives no parent is marked dirty itself, but nothing is queued for
        // observers.
        const std::optional<std::string_view> parent = page.registry.parent(node.id);
        if (!parent) continue;
        js::mark_dirty_id(bridge, *parent, "track_dirty_ops_phase_one/AddNodes/parent");
        if (page.mutation_observers) {
          const std::vector<std::string> ancestors = page.registry.ancestors(*parent);
          // One record per added node: three nodes with registered parents queue three records,
          // not one for the subtree.
          queue_child_list_records(*page.mutation_observers->borrow_mut(), *parent, ancestors, {node.id}, {});
        }
      }
    } else if (const auto* children = std::get_if<ir::IrDiffOp::ParentChildren>(&operation.value)) {
      if (const std::optional<js::NodeId> parent = js::parse_node_id(children->parent)) {
        bridge.dirty_ids.insert(*parent);
      }
    }
  }
}

}  // namespace

std::vector<ir::IrMutation> take_mutations(const js::DomBridgeRecords& records) {
  if (records.document && records.mutation_layer) {
    // The list is swapped out first and the borrow ends with this statement, so the loop can
    // borrow the page state again.
    std::vector<js::PendingMaterialisation> pending =
        std::exchange(records.page_state.borrow_mut()->pending_materialisations, {});
    for (const js::PendingMaterialisation& insertion : pending) {
      const std::optional<js::NodeId> node = js::parse_node_id(insertion.node_id);
      if (!node) {
        materialisation_log().trace("take_mutations: non-numeric pending materialization id; skipping");
        continue;
      }
      // Only checked here; the text form of the id is what the export uses.
      if (!js::parse_node_id(insertion.parent_id)) {
        materialisation_log().trace("take_mutations: non-numeric pending materialization parent id; skipping");
        continue;
      }
      {
        // The block ends this mutable borrow before the document is borrowed for the export, which
        // must come after the refresh to include its result.
        auto document = records.mutation_layer->borrow()->document.borrow_mut();
        if (document->tag_name(*node) == "svg" && has_element_child(*document, *node)) {
          web::refresh_inline_svg(*document, *node);
        }
      }
      std::vector<ir::IrDiffOp> operations;
      {
        const auto document = records.document->borrow();
        operations = insertion_operations(*document, records.page_state.borrow()->registry, *node, insertion.parent_id);
      }
      // Nothing to send, so the layout is not marked dirty for this insertion.
      if (operations.empty()) continue;
      auto page = records.page_state.borrow_mut();
      // Tracking reads the operations, so it comes before they are moved into the queue.
      track_operations(*page, *records.view_bridge.borrow_mut(), operations);
      page->logic_mutations.emplace_back(ir::mutation::IrDiff{std::move(operations)});
      js::mark_layout_dirty(*records.layout_read.borrow_mut());
    }
  }
  // Emptied after the loop, so the diffs just appended leave with this call, behind the mutations
  // queued earlier.
  return std::exchange(records.page_state.borrow_mut()->logic_mutations, {});
}

}  // namespace morva::scene
