// Table layout in the size pass: the row model (header, body and footer groups, anonymous rows), the column
// count, the cells laid out at their columns' widths, row heights with specified heights and row spans,
// vertical alignment in the row, and the captions above and below. Also the size-pass entry that sends flex,
// grid and other containers to their own layouts.
#pragma once

#include <optional>

#include "morva-web/elements/intrinsic_size.h"
#include "morva-web/elements/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// Lays out the node's content with its content box at (x, y). For a table, `available_width` is the width its
// border box may take and the result is its used content width and height; every other node is handed to its
// layout with `available_width` as its content width, and the result is that width and the content height.
// `definite_height` is the basis of percentage heights.
[[nodiscard]] ContentSize layout_table_rows(const LayoutHost& host, NodeId id, float x, float y,
                                            float available_width, std::optional<float> definite_height,
                                            float viewport_width, float viewport_height,
                                            const TextMeasurer& measurer, LayoutMaps& maps);

}  // namespace morva::web
