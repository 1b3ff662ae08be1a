/*
 * Answers a scene's questions about the live page from its hit geometry and its document, and
 * keeps the element snapshot that scenes read. Nodes travel as decimal text, so an id given out by
 * a hit can be passed back to ask for that node's box or record. The lookups work on what they are
 * given and keep nothing, while refresh_page_snapshot() stores its result in the runner and
 * rebuilds it when the page or view_epoch has changed.
 */
#include "morva-scene/window/input/scene_page_host.h"

#include <string>
#include <utility>
#include <vector>

#include "morva-web/dom/dynamic_export.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

std::optional<PageHit> page_hit_at(const WebHitGeometry& geometry, const WebScrollContext& scroll, float x, float y) {
  const std::optional<WebHit> hit = first_hit(geometry, {x, y}, scroll);
  if (!hit) return std::nullopt;
  const web::NodeId node = hit->rect.node_id;
  return PageHit{std::to_string(node), node, hit->rect.rect};
}

namespace {

// The node a hit's decimal id names: only the text a hit gives, not another spelling of its number.
std::optional<web::NodeId> hit_node_id(std::string_view id) {
  const std::optional<web::NodeId> node_id = web::parse_u32(id);
  // The number is written out again and compared, so "007" is refused: it parses as 7, which is
  // spelled "7".
  if (!node_id || std::to_string(*node_id) != id) return std::nullopt;
  return node_id;
}

}  // namespace

std::optional<HostRect> page_node_box_at(const WebHitGeometry& geometry, const WebScrollContext& scroll,
                                         std::string_view id) {
  const std::optional<web::NodeId> node_id = hit_node_id(id);
  if (!node_id) return std::nullopt;
  const std::optional<WebHit> hit = node_hit(geometry, *node_id, scroll);
  if (!hit) return std::nullopt;
  return hit->rect.rect;
}

std::optional<ir::IrViewNode> page_node_record(const web::ViewDocument& document, std::string_view id) {
  const std::optional<web::NodeId> node_id = hit_node_id(id);
  if (!node_id) return std::nullopt;
  const web::ViewNode* node = document.node(*node_id);
  if (node == nullptr) return std::nullopt;
  web::DynamicExportContext context;
  // The context points at the node's own style instead of copying it, so the document must stay
  // unchanged until the export returns.
  context.computed_styles.emplace(*node_id, &node->computed_style.get());
  return document.export_view_node(*node, *node_id, context);
}

PageSnapshot snapshot_page_elements(const web::ViewDocument& document) {
  PageSnapshot snapshot;
  if (!document.contains(document.root)) return snapshot;
  snapshot.root = std::to_string(document.root);
  snapshot.elements.reserve(document.nodes.size());
  snapshot.rects.reserve(document.nodes.size());
  std::vector<web::NodeId> pending{document.root};
  // Walks with a list of its own instead of recursion, so a deeply nested page can't exhaust the
  // call stack. The last child is visited first, but each element's children keep document order.
  while (!pending.empty()) {
    const web::NodeId id = pending.back();
    pending.pop_back();
    const web::ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    std::string key = std::to_string(id);
    const auto [kind, keeps_children] = web::exported_view_kind(*node);
    PageElement element{kind, {}, node->computed_style};
    // Where the view kind keeps no children, they are not queued either, so that whole subtree is
    // absent from the snapshot.
    if (keeps_children) {
      for (const web::NodeId child : node->children) {
        const web::ViewNode* child_node = document.node(child);
        if (child_node == nullptr || !child_node->kind.is_element()) continue;
        element.children.push_back(std::to_string(child));
        pending.push_back(child);
      }
    }
    const web::NodeGeometry& box = web::geometry(document, id);
    // The rectangle goes in first because it copies the key; the next line moves the key away.
    snapshot.rects.emplace(key, ElementRect{box.x, box.y, box.width, box.height, box.paint_order});
    snapshot.elements.emplace(std::move(key), std::move(element));
  }
  return snapshot;
}

void RunnerState::refresh_page_snapshot() {
  if (!page || !scene_handler_ || !scene_handler_->reads_page_snapshot()) {
    // Nothing reads it: its memory goes, and the next reader gets a fresh one.
    page_snapshot_.reset();
    page_snapshot_source_ = {nullptr, 0};
    return;
  }
  // Every change of the page's document or layout moves the view epoch.
  const std::pair<const Page*, std::uint64_t> source{page.get(), view_epoch};
  // The page's address is compared along with the epoch, so another page at the same epoch still
  // gets a new snapshot.
  if (page_snapshot_ && page_snapshot_source_ == source) return;
  if (!page_snapshot_) page_snapshot_ = std::make_unique<PageSnapshot>();
  *page_snapshot_ = snapshot_page_elements(*page->document().borrow());
  // The counter lives outside the snapshot and isn't reset when that is dropped, so a reader can
  // tell a rebuilt snapshot from an earlier one by its number.
  page_snapshot_->generation = ++page_snapshots_made_;
  page_snapshot_source_ = source;
}

}  // namespace morva::scene
