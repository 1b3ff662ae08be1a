/*
 * Resolves the id texts that scripts send against the view document and the bridge's data-layer
 * bindings. parse_node_id is the one test of what counts as numeric, and the other functions that
 * take a text go through it before they touch the document. dirty_targets_for_node_id picks
 * targets and leaves the bridge unchanged, while mark_dirty_id writes to dirty_ids and takes the
 * number as given, without asking whether the document holds it. AncestorIds works on numbers
 * alone and keeps a pointer to the document, so the document must outlive the walk.
 */
#include "morva-js/dom_shim/core/bridge_helpers.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/util/numbers.h"

namespace morva::js {

namespace {

spdlog::logger& bridge_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim");
  return logger;
}

}  // namespace

std::optional<NodeId> parse_node_id(std::string_view text) { return web::parse_u32(text); }

std::vector<NodeId> dirty_targets_for_node_id(const ViewBridgeState& bridge, const web::ViewDocument& document,
                                              std::string_view id) {
  const auto numeric = parse_node_id(id);
  // A node the document holds wins over a binding with the same text, so the bindings are scanned
  // just for ids it does not hold.
  if (numeric && (document.contains(*numeric) || document.is_detached(*numeric))) return {*numeric};
  std::vector<NodeId> bound;
  // The map is keyed by view id, so finding a data-layer id takes a full scan, and several view
  // nodes may be bound to the same one.
  for (const auto& [view_id, data_layer_id] : bridge.data_layer_ids) {
    if (data_layer_id != id) continue;
    if (const auto view = parse_node_id(view_id)) {
      bound.push_back(*view);
    } else {
      bridge_log().trace(
          "dirty_targets_for_node_id: data-layer mapped view id is non-numeric; dirty mark dropped "
          "id={} view_id={}",
          id, view_id);
    }
  }
  if (!bound.empty()) return bound;
  if (numeric) return {*numeric};
  bridge_log().trace("dirty_targets_for_node_id: unknown non-numeric id; dirty mark dropped id={}", id);
  return {};
}

void mark_dirty_id(ViewBridgeState& bridge, std::string_view id, std::string_view label) {
  if (const auto numeric = parse_node_id(id)) {
    bridge.dirty_ids.insert(*numeric);
    return;
  }
  bridge_log().trace("mark_dirty_id: non-numeric id; dirty mark dropped id={} op={}", id, label);
}

std::optional<NodeId> parent_of_any(const web::ViewDocument& document, std::string_view id) {
  const auto numeric = parse_node_id(id);
  if (!numeric) return std::nullopt;
  return document.parent_of_any(*numeric);
}

std::vector<std::string> ancestors_for_string_id(const web::ViewDocument& document, std::string_view id) {
  const auto numeric = parse_node_id(id);
  if (!numeric) {
    bridge_log().trace("ancestors_for_string_id: non-numeric sentinel; ancestor chain empty id={}", id);
    return {};
  }
  std::vector<std::string> chain;
  if (!document.contains(*numeric)) return chain;
  for (const NodeId ancestor : document.ancestors(*numeric)) chain.push_back(std::to_string(ancestor));
  return chain;
}

std::optional<NodeId> AncestorIds::next() {
  const std::optional<NodeId> yielded = current_;
  // Steps to the parent before the node is handed out, so a caller may detach the yielded node
  // without cutting the walk short.
  if (current_) current_ = document_->parent(*current_);
  return yielded;
}

}  // namespace morva::js
