// The paint stream: a laid-out document as a flat list of paint items in paint order. For every visible node it
// holds first what the node sets up for itself and its descendants (its place in the order, opacity,
// transform, clip path, backdrop filter), then what it draws, then the overflow clip and scroll container it
// opens; after all nodes, the hit-test regions of the visible nodes. Frame painting replays the stream's web
// paint commands; input finds its targets from the hit-test regions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morva-web/paint/stream_items.h"

namespace morva::web {

struct WebPaintCommand;

struct PaintStream {
  std::vector<PaintStreamItem> items;  // in emission order
  // The command list frame painting replays, built from `items` at the end of every build; null until built.
  std::shared_ptr<const std::vector<WebPaintCommand>> commands;
  // The fixed roots `commands` paints after the rest of the root, in paint order.
  std::vector<NodeId> fixed_roots;
};

// The elements that only the document head holds (head, title, meta, link, style, script, noscript): never
// painted, never measured.
[[nodiscard]] bool is_head_only_tag(const ElementTag& tag);

// Builds the stream of a laid-out document from its paint records; both are only read.
[[nodiscard]] PaintStream build_paint_stream(const ViewDocument& document, const PaintTable& paint,
                                             const FrameDocuments& frame_documents);

// The items one node gives the stream (its node item, scopes and drawing; not its hit region), as the whole build
// gives them; nothing for a node that is not displayed.
[[nodiscard]] std::vector<PaintStreamItem> build_node_paint_items(const ViewDocument& document,
                                                                  const PaintTable& paint,
                                                                  const FrameDocuments& frame_documents,
                                                                  const ViewNode& node);

// The items of every displayed node of the subtree at `root` (the root included), as the whole build gives them:
// the subtrees of nodes that are not displayed give nothing. The nodes' order is not the paint order.
[[nodiscard]] std::vector<PaintStreamItem> build_subtree_paint_items(const ViewDocument& document,
                                                                     const PaintTable& paint,
                                                                     const FrameDocuments& frame_documents,
                                                                     const ViewNode& root);

// For every node that sticks inside a scroll container, its own (sticky_translate_x, sticky_translate_y).
[[nodiscard]] NodeOffsetMap collect_node_offsets(const ViewDocument& document);

// Whether `a` paints before `b`: smaller paint order first, then smaller id. Both ids must resolve.
[[nodiscard]] bool paint_order_key(const ViewDocument& document, NodeId a, NodeId b);

// The same, with an id that does not resolve ordered after every id that does; with an empty node map only the
// ids are compared.
[[nodiscard]] bool node_order_key(const ViewDocument& document, NodeId a, NodeId b);

// The greatest paint order met following `redirect` from `id` (the node's own paint order for an empty map);
// the smallest i32 when no id of the chain resolves. The map must hold no cycle.
[[nodiscard]] std::int32_t redirected_order_key(NodeId id, const ViewDocument& document,
                                                const std::unordered_map<NodeId, NodeId>& redirect);

// A length-percentage of painting against a reference length: a px length as it is (a length still in another
// unit counts 0), a percentage of the reference, a calc value both added.
[[nodiscard]] float resolve_paint_length(const css::LengthPercentage& value, float reference);

// The four corner radii of a computed `border-radius` on a box, reduced uniformly where adjacent curves would
// overlap (CSS Backgrounds and Borders 3, "Corner overlap"); all 0 on an empty box.
[[nodiscard]] CornerRadii resolve_corner_radii(const css::Corners<css::LengthPercentage>& corners, float width,
                                               float height);

// The node's `translate`, `rotate`, `scale` and `transform` resolved against `reference_box`, with the origin
// in document coordinates; nothing when the node declares none of them.
[[nodiscard]] std::optional<TransformItem> build_transform_ops(const ViewNode& node, const Rect& reference_box);

// Grows `extent` (width, height) to reach the right and bottom edges, measured from `origin`, of the rendered
// boxes of the subtree at `id`, each cut by `clip` and by its clipping ancestors' padding boxes.
void accumulate_content_extent(const ViewDocument& document, NodeId id, std::optional<Rect> clip, float origin_x,
                               float origin_y, std::pair<float, float>& extent);

// The same walk, telling `reach` each box it meets (rendered or not) how far right and down past the origin it
// reaches once cut (0 and 0 for a box cut away or without area), and telling `clips` the clip each clipping box
// leaves its children (none when nothing of them shows). Boxes the walk passes over (and their subtrees) are
// not told.
using ContentReach = std::function<void(NodeId id, float right, float bottom)>;
using ContentClip = std::function<void(NodeId id, const std::optional<Rect>& inner)>;
void visit_content_extent(const ViewDocument& document, NodeId id, std::optional<Rect> clip, float origin_x,
                          float origin_y, const ContentReach& reach, const ContentClip& clips = {});

// One box as that walk meets it: how far it reaches once cut by `clip`, whether it clips its children and the
// clip it leaves them (none when nothing of them shows). False for a box the walk passes over with its subtree.
struct ContentReachOf {
  float right = 0;
  float bottom = 0;
  bool clips = false;
  std::optional<Rect> inner;
};
[[nodiscard]] bool content_reach_of(const ViewDocument& document, NodeId id, const std::optional<Rect>& clip,
                                    float origin_x, float origin_y, ContentReachOf& out);

// What the walk from the document's root carries into `id`: the clip its clipping ancestors leave it (none when
// unclipped). False where the walk never reaches it (a node out of the tree, under a box it passes over, or under
// a clip that leaves nothing).
[[nodiscard]] bool content_extent_clip_into(const ViewDocument& document, NodeId id, std::optional<Rect>& clip);

}  // namespace morva::web
