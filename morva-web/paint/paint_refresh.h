// Refreshing a built paint output for a few nodes whose styles or boxes changed while the rest of the document
// stood (an animation frame): each node's own commands are built again and written over its old ones in place,
// so a frame costs work for those nodes only, not for the page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morva-web/paint/paint_output.h"

namespace morva::web {

// Where each node's commands lie in a command list: the run that opens the node (its scopes and drawing, before
// its children) and the run that closes it. Built on first use for a list; patching in place keeps it valid, and
// whoever builds the list anew clears it.
class PaintCommandIndex {
 public:
  struct Runs {
    std::uint32_t open_begin = 0;
    std::uint32_t open_end = 0;
    std::uint32_t close_begin = 0;
    std::uint32_t close_end = 0;
    [[nodiscard]] bool found() const { return close_end > 0; }
  };

  // Indexes `commands` (whose address it keeps, only to tell lists apart).
  void build(const std::vector<WebPaintCommand>& commands);
  [[nodiscard]] bool indexes(const std::vector<WebPaintCommand>& commands) const { return list_ == &commands; }
  // The node's runs; not found for a node the list does not paint.
  [[nodiscard]] Runs runs(NodeId id) const { return id < runs_.size() ? runs_[id] : Runs{}; }
  void clear() {
    runs_.clear();
    list_ = nullptr;
  }
  // After the commands at [begin, end) of the list were replaced by `fresh` (now at `begin`): the nodes of the old
  // run lose their runs, those of `fresh` get theirs, and the runs after it move by the change in length. The
  // replacements are made from the last to the first, so that `begin` is where the indexed list has it.
  void replace(std::uint32_t begin, std::uint32_t end, std::span<const WebPaintCommand> old,
               std::span<const WebPaintCommand> fresh);

 private:
  Runs& row(NodeId id);
  void index_range(std::uint32_t from, std::uint32_t to);

  std::vector<Runs> runs_;
  const std::vector<WebPaintCommand>* list_ = nullptr;
};

// Builds the commands of each of `nodes` again from the document as it stands (with whatever styles are in place
// on its nodes) and writes them over the node's old commands in `output`. False, with the commands of the nodes
// before the failing one already written, when a node's commands change shape (a scope opens or closes, a
// drawing appears or goes, a node starts to paint), when a node is not in the document, or when the list is shared:
// the whole output must then be built again. A node that neither painted nor paints is passed over. The stream's
// items and hit regions stay as they were built.
[[nodiscard]] bool refresh_paint_output_nodes(PaintOutput& output, PaintCommandIndex& index,
                                              const ViewDocument& document, const PaintTable& paint,
                                              const FrameDocuments& frame_documents, std::span<const NodeId> nodes);

// Brings `output` up to date with the document after the nodes in `changed` changed their styles, boxes or child
// lists (and nothing else did): the commands of the smallest painted subtrees holding them are built again and
// put in place of the old ones, so that the list is what a whole build would give. A changed node that paints
// nothing and painted nothing is passed over; a node whose place in its parent's paint order moved has its
// parent's subtree built again. False, with `output` unusable, when the change reaches beyond that: the document
// root changed, the fixed roots painted above the page changed, or the list is shared; the whole output must then
// be built again. Sticky offsets and the canvas colour follow; the stream's items and hit regions stay as they
// were built.
[[nodiscard]] bool refresh_paint_output_subtrees(PaintOutput& output, PaintCommandIndex& index,
                                                 const ViewDocument& document, const PaintTable& paint,
                                                 const FrameDocuments& frame_documents,
                                                 std::span<const NodeId> changed);

}  // namespace morva::web
