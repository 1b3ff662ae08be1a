// Grid declaration resolution: the text of a grid declaration (after var() and env() substitution) turned
// into the grid fields of a computed style. Lengths become CSS pixels at once, so grid layout never sees
// units. Nothing is reported: an unreadable value gives the neutral result of its reader.
//
// These readers take the common forms only: track sizes in px (or another length), fr, auto and the content
// keywords, track lists of such sizes with numeric repeat(), quoted area rows, "start / end" line pairs with
// span, and area names.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/pipeline/resolve/lengths.h"

namespace morva::web {

// One track size; Auto when unreadable.
[[nodiscard]] css::GridTrackSize parse_grid_track_size(std::string_view text, float font_size, Viewport viewport);

// A track list with the minimum track size of an auto-fill or auto-fit repeat.
struct GridTrackList {
  std::vector<css::GridTrackSize> tracks;
  std::optional<float> auto_fill_min_px;
  std::optional<float> auto_fit_min_px;
};
[[nodiscard]] GridTrackList parse_grid_track_list(std::string_view text, float font_size, Viewport viewport);

// The rows of grid-template-areas, each row's names joined by single spaces; nothing for "none" or no row.
[[nodiscard]] std::optional<std::vector<std::string>> parse_grid_template_areas(std::string_view text);

// grid-template: rows (sizes and, when quoted, area rows) before the "/", columns after it.
struct GridTemplate {
  std::vector<css::GridTrackSize> rows;
  std::optional<std::vector<std::string>> areas;
  GridTrackList columns;
};
[[nodiscard]] GridTemplate parse_grid_template(std::string_view text, float font_size, Viewport viewport);

// grid-area: a name, or line placements "row-start / column-start / row-end / column-end".
void parse_grid_area(css::ComputedStyle& style, std::string_view text);

// grid-row, grid-column and their -start and -end longhands.
void parse_grid_line_placement(css::ComputedStyle& style, std::string_view name, std::string_view text);

}  // namespace morva::web
