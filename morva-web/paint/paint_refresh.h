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

 private:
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

}  // namespace morva::web
