// The geometry of a table's parts once its columns have widths: a cell's and a caption's height with their
// content laid out, the alignment of a cell's content, the shifting of laid-out content and the recording of
// a part's finished box.
#pragma once

#include <optional>
#include <span>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// What laying out one table part needs besides its own box.
struct TablePartContext {
  const LayoutHost& host;
  const TextMeasurer& measurer;
  LayoutMaps& maps;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
};

// Lays out a cell's content with the cell's border box at (x, y) and `width` wide, and returns the cell's
// border-box height: its specified height (percentages of `percent_basis`) or its content's, plus its frame.
// A specified height taller than the content places the content by the cell's vertical-align (middle, bottom).
[[nodiscard]] float layout_table_cell(const TablePartContext& context, NodeId cell, float x, float y, float width,
                                      std::optional<float> percent_basis);

// A caption laid out across the table's border box, which starts `left` from the table's content origin and is
// `table_width` wide, with its margin box's top at `y`: its border box relative to the table's content origin
// (given as `origin_x`, `left` and `y` being relative to it and `origin_y`) and the height its margin box takes.
struct CaptionBox {
  Rect border_box;
  float outer_height = 0.0f;
};
[[nodiscard]] CaptionBox layout_table_caption(const TablePartContext& context, NodeId caption, float origin_x,
                                              float origin_y, float left, float table_width, float y);

// Moves everything laid out inside `node` down by `offset`: every descendant's box and fragment, the position
// of its children relative to its content box, and the corners of positioned descendants.
void shift_subtree_y(const LayoutHost& host, NodeId node, float offset, LayoutMaps& maps);

// Moves `node`'s laid-out content with the node: every descendant's box and fragment, positions relative to
// their parents unchanged.
void move_subtree_y(const LayoutHost& host, NodeId node, float offset, LayoutMaps& maps);

// Moves `nodes` down by `offset`, each with everything laid out inside it: boxes and fragments.
void move_boxes_y(const LayoutHost& host, std::span<const NodeId> nodes, float offset, LayoutMaps& maps);

// Records a table part's finished box. `parent_origin_*` is the content origin of the part's parent.
void place_table_child(const TablePartContext& context, NodeId child, const Rect& border_box, float parent_origin_x,
                       float parent_origin_y);

}  // namespace morva::web
