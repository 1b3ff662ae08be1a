#include "morva-web/paint/paint_refresh.h"

#include <algorithm>
#include <unordered_set>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/command_builder.h"
#include "morva-web/paint/paint_subtrees.h"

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

SubtreeSummary& summary_at(std::vector<WebPaintCommand>& commands, std::uint32_t at) {
  return std::get<paint_command::BeginNode>(commands[at].kind).subtree;
}

// Whether an ancestor's extent edge or top order, `held` now, stays when a subtree's goes from `before` to `after`:
// unchanged, or fallen from below the ancestor's own.
bool stays(float before, float after, float held) { return after == before || (after <= before && before < held); }
bool stays(std::int32_t before, std::int32_t after, std::int32_t held) {
  return after == before || (after <= before && before < held);
}

// After the subtree of `id`, now at [at, end), changed from `before` to `after` (none where it paints nothing;
// `fixed` when it was or is a fixed root, whose extent its ancestor leaves out),
// brings the summaries of the subtrees around it up to date, from the innermost out: the counts by difference and
// the ink by union, while the extent and the top order are worked out again from an ancestor's own commands and
// children only where the change may have moved them. So a change costs the depth of the tree, not the page.
void restate_enclosing(std::vector<WebPaintCommand>& commands, const PaintCommandIndex& index,
                       const ViewDocument& document, NodeId id, std::uint32_t at, std::uint32_t end,
                       std::optional<SubtreeSummary> before, std::optional<SubtreeSummary> after, bool fixed) {
  const ViewNode* node = document.node(id);
  std::optional<NodeId> up = node != nullptr ? node->parent : std::nullopt;
  while (up) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) return;
    up = ancestor->parent;
    const PaintCommandIndex::Runs runs = index.runs(ancestor->node_id);
    // A fixed subtree lies inside the root's commands, not inside those of its other ancestors.
    if (!runs.found() || runs.open_begin >= at || runs.close_end <= end) continue;
    SubtreeSummary& summary = summary_at(commands, runs.open_begin);
    const SubtreeSummary held = summary;
    const SubtreeSummary none;
    const SubtreeSummary& was = before ? *before : none;
    const SubtreeSummary& now = after ? *after : none;
    const bool exact = fixed || !held.known() || (before && !before->known()) || (after && !after->known()) ||
                       !stays(was.extent_right, now.extent_right, held.extent_right) ||
                       !stays(was.extent_bottom, now.extent_bottom, held.extent_bottom) ||
                       !stays(was.top_order, now.top_order, held.top_order);
    if (exact) {
      (void)summarize_subtree(commands, runs.open_begin);
    } else {
      summary.count = runs.close_end - runs.open_begin;
      summary.held = summary.held - was.held + now.held;
      summary.text_runs = summary.text_runs - was.text_runs + now.text_runs;
      if (now.inked()) {
        summary.ink_left = std::min(summary.ink_left, now.ink_left);
        summary.ink_top = std::min(summary.ink_top, now.ink_top);
        summary.ink_right = std::max(summary.ink_right, now.ink_right);
        summary.ink_bottom = std::max(summary.ink_bottom, now.ink_bottom);
      }
    }
    before = held;
    after = summary;
    at = runs.open_begin;
    end = runs.close_end;
    fixed = false;
  }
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
    const auto& opened = std::get<paint_command::BeginNode>(open.front().kind);
    const SubtreeSummary before = opened.subtree;
    const bool fixed = opened.payload.fixed_root;
    std::ranges::move(fresh.open, open.begin());
    std::ranges::move(fresh.close, close.begin());
    // The node's own commands are new; its children's stand.
    (void)summarize_subtree(commands, runs.open_begin);
    restate_enclosing(commands, index, document, id, runs.open_begin, runs.close_end, before,
                      summary_at(commands, runs.open_begin),
                      fixed || std::get<paint_command::BeginNode>(open.front().kind).payload.fixed_root);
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
    const auto& opened = std::get<paint_command::BeginNode>(gone.front().kind);
    const std::optional<SubtreeSummary> before = opened.subtree;
    bool fixed = opened.payload.fixed_root;
    splice(commands, runs.open_begin, runs.close_end, *fresh);
    index.replace(runs.open_begin, runs.close_end, gone,
                  std::span<const WebPaintCommand>(commands.begin() + runs.open_begin, count));
    std::optional<SubtreeSummary> after;
    if (count > 0) {
      const auto& fresh_open = std::get<paint_command::BeginNode>(commands[runs.open_begin].kind);
      after = fresh_open.subtree;
      fixed = fixed || fresh_open.payload.fixed_root;
    }
    restate_enclosing(commands, index, document, id, runs.open_begin, static_cast<std::uint32_t>(runs.open_begin + count),
                      before, after, fixed);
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
