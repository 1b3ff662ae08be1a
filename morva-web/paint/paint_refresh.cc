#include "morva-web/paint/paint_refresh.h"

#include <algorithm>

#include "morva-web/dom/view_document.h"
#include "morva-web/paint/command_builder.h"

namespace morva::web {
namespace {

bool same_shape(std::span<const WebPaintCommand> old, std::span<const WebPaintCommand> fresh) {
  return old.size() == fresh.size() &&
         std::ranges::equal(old, fresh, {}, &WebPaintCommand::type, &WebPaintCommand::type);
}

}  // namespace

void PaintCommandIndex::build(const std::vector<WebPaintCommand>& commands) {
  runs_.clear();
  list_ = &commands;
  const auto size = static_cast<std::uint32_t>(commands.size());
  const auto row = [&](NodeId id) -> Runs& {
    if (id >= runs_.size()) runs_.resize(std::size_t{id} + 1);
    return runs_[id];
  };
  for (std::uint32_t i = 0; i < size; ++i) {
    const WebPaintCommand& command = commands[i];
    if (command.type() == WebPaintCommandType::BeginNode) {
      Runs& runs = row(command.node_id);
      runs.open_begin = i;
      std::uint32_t end = i + 1;
      while (end < size && commands[end].node_id == command.node_id && !is_closing_command(commands[end].type())) ++end;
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

}  // namespace morva::web
