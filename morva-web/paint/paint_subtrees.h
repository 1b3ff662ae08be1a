// What a replay needs to know of a command before it draws it: the rectangle it adds to the content extent, all it
// can paint, and whether it must be met wherever the view is; and the summary of a node's subtree built from them,
// which lets a replay that draws only part of a long page pass over whole subtrees outside that part.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "morva-web/paint/paint_commands.h"

namespace morva::web {

// The height of a line of text in `style`.
[[nodiscard]] float text_line_height(const css::ComputedStyle& style);

// Calls `visit` with the rectangle of each line of the text item that has an area.
template <class Visit>
void for_each_line_rect(const TextRunItem& item, Visit&& visit) {
  const float height = item.style ? std::max(text_line_height(*item.style), 0.0f) : 0.0f;
  for (const PositionedTextFragment& run : item.runs) {
    const Rect line{run.x, run.y, run.width, height};
    if (line.width > 0.0f && line.height > 0.0f) visit(line);
  }
}

// The rectangle a command paints into, for the extent; none for scopes and for kinds without one.
[[nodiscard]] std::optional<Rect> paint_command_bounds(const WebPaintCommand& command);

// Everything a box decoration can paint, for leaving it out of a recording whose band it cannot reach; none for
// the kinds that are always replayed (scopes, text, which is tested line by line, and whatever can reach further
// or records more than pixels: images, canvases, frames, controls, paths, backdrop filters).
[[nodiscard]] std::optional<Rect> decoration_ink_bounds(const WebPaintCommand& command);

// Whether a replay must meet the command wherever the view is: it draws without a band test (images, canvases,
// frames, paths, media and form controls, control text), reports something (a backdrop filter, a scroll
// container), opens a group the painter records even when nothing is drawn in it (opacity below 1), or moves what
// it holds (a transform). Fixed and sticky nodes are counted by their subtree's summary.
[[nodiscard]] bool holds_replay(const WebPaintCommand& command);

// Works out the summary of the subtree whose BeginNode is `commands[begin]` from its own commands and its
// children's summaries, and stores it there. Returns the index past its EndNode. A child without a summary leaves
// the subtree without one too.
std::uint32_t summarize_subtree(std::span<WebPaintCommand> commands, std::uint32_t begin);

}  // namespace morva::web
