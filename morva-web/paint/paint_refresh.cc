#include "morva-web/paint/paint_refresh.h"

#include <algorithm>
#include <unordered_set>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/command_builder.h"

namespace morva::web {
namespace {

// Puts `fresh` in place of the commands at [begin, end), moving the rest of the list once.
void splice(std::vector<WebPaintCommand>& commands, std::uint32_t begin, std::uint32_t end,
            std::vector<WebPaintCommand>& fresh) {
  const std::size_t kept = std::min<std::size_t>(end - begin, fresh.size());
  std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(kept), commands.begin() + begin);
  const auto after = commands.begin() + begin + static_cast<std::ptrdiff_t>(kept);
  if (fresh.size() > kept) {
    commands.insert(after, std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(kept)),
                    std::make_move_iterator(fresh.end()));
  } else {
    commands.erase(after, commands.begin() + end);
  }
}

// The fixed roots painted above the page are still the ones the list paints there, in the same order.
bool same_fixed_roots(const ViewDocument& document, const PaintTable& paint, std::span<const NodeId> fixed_roots) {
  for (const NodeId id : fixed_roots) {
    const ViewNode* node = document.node(id);
    if (node == nullptr || !is_painted_fixed_root(document, paint, *node)) return false;
  }
  return fixed_roots.size() < 2 || std::ranges::equal(children_in_paint_order(document, fixed_roots), fixed_roots);
}

bool same_shape(std::span<const WebPaintCommand> old, std::span<const WebPaintCommand> fresh) {
  return old.size() == fresh.size() &&
         std::ranges::equal(old, fresh, {}, &WebPaintCommand::type, &WebPaintCommand::type);
}

}  // namespace

void PaintCommandIndex::build(const std::vector<WebPaintCommand>& commands) {
  runs_.clear();
  list_ = &commands;
  index_range(0, static_cast<std::uint32_t>(commands.size()));
}

PaintCommandIndex::Runs& PaintCommandIndex::row(NodeId id) {
  if (id >= runs_.size()) runs_.resize(std::size_t{id} + 1);
  return runs_[id];
}

void PaintCommandIndex::index_range(std::uint32_t from, std::uint32_t to) {
  const std::vector<WebPaintCommand>& commands = *list_;
  for (std::uint32_t i = from; i < to; ++i) {
    const WebPaintCommand& command = commands[i];
    if (command.type() == WebPaintCommandType::BeginNode) {
      Runs& runs = row(command.node_id);
      runs.open_begin = i;
      std::uint32_t end = i + 1;
      while (end < to && commands[end].node_id == command.node_id && !is_closing_command(commands[end].type())) ++end;
      runs.open_end = end;
    } else if (command.type() == WebPaintCommandType::EndNode) {
      Runs& runs = row(command.node_id);
      std::uint32_t begin = i;
      while (begin > runs.open_end && commands[begin - 1].node_id == command.node_id &&
             is_closing_command(commands[begin - 1].type())) {
        --begin;
      }
      runs.close_begin = begin;
      runs.close_end = i + 1;
    }
  }
}

void PaintCommandIndex::replace(std::uint32_t begin, std::uint32_t end, std::span<const WebPaintCommand> old,
                                std::span<const WebPaintCommand> fresh) {
  for (const WebPaintCommand& command : old) {
    if (command.node_id < runs_.size()) runs_[command.node_id] = Runs{};
  }
  const auto grown = static_cast<std::int64_t>(fresh.size()) - static_cast<std::int64_t>(end - begin);
  if (grown != 0) {
    const auto move = [grown](std::uint32_t& at) { at = static_cast<std::uint32_t>(at + grown); };
    for (Runs& runs : runs_) {
      if (!runs.found()) continue;
      // Runs after the replaced commands move; the closing runs of the nodes around them too.
      if (runs.open_begin >= end) {
        move(runs.open_begin);
        move(runs.open_end);
      }
      if (runs.close_begin >= end) {
        move(runs.close_begin);
        move(runs.close_end);
      }
    }
  }
  index_range(begin, static_cast<std::uint32_t>(begin + fresh.size()));
}

bool refresh_paint_output_nodes(PaintOutput& output, PaintCommandIndex& index, const ViewDocument& document,
                                const PaintTable& paint, const FrameDocuments& frame_documents,
                                std::span<const NodeId> nodes) {
  if (!output.stream.commands || output.stream.commands.use_count() != 1) return false;
  // The build makes the list writable and this output is its only holder.
  auto& commands = const_cast<std::vector<WebPaintCommand>&>(*output.stream.commands);
  if (!index.indexes(commands)) index.build(commands);
  for (const NodeId id : nodes) {
    const ViewNode* node = document.node(id);
    if (node == nullptr) return false;
    const PaintCommandIndex::Runs runs = index.runs(id);
    const std::vector<PaintStreamItem> items = build_node_paint_items(document, paint, frame_documents, *node);
    NodeCommands fresh = build_node_commands(document, paint, *node, items);
    // A node the list does not paint may still paint nothing (a node that is not displayed, a head element).
    if (!runs.found()) {
      if (fresh.open.empty()) continue;
      return false;
    }
    const std::span<WebPaintCommand> open(commands.begin() + runs.open_begin, commands.begin() + runs.open_end);
    const std::span<WebPaintCommand> close(commands.begin() + runs.close_begin, commands.begin() + runs.close_end);
    if (!same_shape(open, fresh.open) || !same_shape(close, fresh.close)) return false;
    std::ranges::move(fresh.open, open.begin());
    std::ranges::move(fresh.close, close.begin());
  }
  return true;
}

bool refresh_paint_output_subtrees(PaintOutput& output, PaintCommandIndex& index, const ViewDocument& document,
                                   const PaintTable& paint, const FrameDocuments& frame_documents,
                                   std::span<const NodeId> changed) {
  if (!output.stream.commands || output.stream.commands.use_count() != 1) return false;
  // The build makes the list writable and this output is its only holder.
  auto& commands = const_cast<std::vector<WebPaintCommand>&>(*output.stream.commands);
  if (!index.indexes(commands)) index.build(commands);
  if (!same_fixed_roots(document, paint, output.stream.fixed_roots)) return false;

  // The painted subtrees to build again: each changed node's own, or its nearest painted ancestor's when it did
  // not paint before, or its parent's when its place among its siblings moved.
  std::unordered_set<NodeId> targets;
  std::unordered_set<NodeId> reordered_parents;  // parents of nodes whose rank changed
  const std::vector<NodeId>& fixed_roots = output.stream.fixed_roots;
  const auto is_fixed_root = [&](NodeId id) { return std::ranges::find(fixed_roots, id) != fixed_roots.end(); };
  for (const NodeId id : changed) {
    if (id == document.root) return false;
    const ViewNode* node = document.node(id);
    if (node == nullptr) continue;  // gone: its old parent's child list changed too
    bool paints_nothing = false;
    while (!index.runs(node->node_id).found()) {
      // A node under one that is not displayed paints nothing, now as before.
      if (node->computed_style->display == css::Display::None) {
        paints_nothing = true;
        break;
      }
      if (!node->parent) {
        if (node->node_id == document.root) return false;
        paints_nothing = true;  // not in the tree
        break;
      }
      node = document.node(*node->parent);
      if (node == nullptr) return false;
    }
    if (paints_nothing) continue;
    if (node->node_id == document.root) return false;
    targets.insert(node->node_id);
    // A new rank may put the node elsewhere among its siblings; the fixed roots' order was checked above.
    if (node->parent && !is_fixed_root(node->node_id) &&
        commands[index.runs(node->node_id).open_begin].paint_order != geometry(document, node->node_id).paint_order) {
      reordered_parents.insert(*node->parent);
    }
  }
  for (const NodeId parent : reordered_parents) {
    const ViewNode* node = document.node(parent);
    if (node == nullptr || targets.contains(parent)) continue;
    std::vector<NodeId> painted;
    for (const NodeId child : node->children) {
      if (index.runs(child).found() && !is_fixed_root(child)) painted.push_back(child);
    }
    std::vector<NodeId> listed = painted;
    std::ranges::sort(listed, {}, [&](NodeId child) { return index.runs(child).open_begin; });
    if (children_in_paint_order(document, painted) == listed) continue;
    if (parent == document.root) return false;
    targets.insert(parent);
  }
  // A subtree whose commands lie inside another's that is built again goes with it (a fixed root's lie apart
  // from its ancestors'). Runs of a list nest or lie apart.
  std::vector<NodeId> ordered(targets.begin(), targets.end());
  std::ranges::sort(ordered, {}, [&](NodeId id) { return index.runs(id).open_begin; });
  std::vector<NodeId> roots;
  std::uint32_t outer_end = 0;
  for (const NodeId id : ordered) {
    const PaintCommandIndex::Runs runs = index.runs(id);
    if (!roots.empty() && runs.close_end <= outer_end) continue;
    roots.push_back(id);
    outer_end = runs.close_end;
  }
  // From the last to the first, so that the positions of the ones before stay.
  std::ranges::reverse(roots);

  std::vector<NodeId> touched(changed.begin(), changed.end());
  for (const NodeId id : roots) {
    const PaintCommandIndex::Runs runs = index.runs(id);
    const ViewNode& node = *document.node(id);
    const std::vector<PaintStreamItem> items = build_subtree_paint_items(document, paint, frame_documents, node);
    std::optional<std::vector<WebPaintCommand>> fresh =
        build_subtree_commands(document, paint, items, id, output.stream.fixed_roots);
    if (!fresh) return false;
    const std::span<const WebPaintCommand> old(commands.begin() + runs.open_begin, commands.begin() + runs.close_end);
    for (const WebPaintCommand& command : old) touched.push_back(command.node_id);
    for (const WebPaintCommand& command : *fresh) touched.push_back(command.node_id);
    // The index forgets the old run before the list moves.
    std::vector<WebPaintCommand> gone(std::make_move_iterator(commands.begin() + runs.open_begin),
                                      std::make_move_iterator(commands.begin() + runs.close_end));
    const std::size_t count = fresh->size();
    splice(commands, runs.open_begin, runs.close_end, *fresh);
    index.replace(runs.open_begin, runs.close_end, gone,
                  std::span<const WebPaintCommand>(commands.begin() + runs.open_begin, count));
  }

  const GeometryTable& table = geometry_table(document);
  for (const NodeId id : touched) {
    if (document.contains(id) && table[id].sticky) {
      output.node_offsets.insert_or_assign(id, std::pair{table[id].sticky_translate_x, table[id].sticky_translate_y});
    } else {
      output.node_offsets.erase(id);
    }
  }
  output.canvas_background = canvas_background_color(document);
  return true;
}

}  // namespace morva::web
