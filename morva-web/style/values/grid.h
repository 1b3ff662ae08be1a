// Grid declaration resolution: the text of a grid declaration (after var() and env() substitution) turned
// into the grid fields of a computed style. Lengths become CSS pixels at once, so grid layout never sees
// units. Every reader is a pure text reader: nothing is reported, and an unreadable value gives the neutral
// result of its reader (Auto for one track, an empty list, absent, or no change).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/style/values/lengths.h"

namespace morva::web {

// No track list grows past this many tracks, however its repeat() counts multiply: a count is expanded only
// until the list holds this many.
inline constexpr std::size_t kMaxGridTracks = 10'000;

// A length in px: "0", a number with a unit (px, rem as a fixed 16 px, em, the viewport units with their
// dv/sv/lv forms, pt, pc, cm, mm, in), or a bare number as px. A unit with no number fails.
[[nodiscard]] std::optional<float> resolve_grid_length(std::string_view text, float font_size, Viewport viewport);

// One track size; Auto when unreadable. A percentage is a flexible track of factor p / 100.
[[nodiscard]] css::GridTrackSize parse_grid_track_size(std::string_view text, float font_size, Viewport viewport);

// A track list with the minimum track size of an auto-fill or auto-fit repeat.
struct GridTrackList {
  std::vector<css::GridTrackSize> tracks;
  std::optional<float> auto_fill_min_px;
  std::optional<float> auto_fit_min_px;
};
[[nodiscard]] GridTrackList parse_grid_track_list(std::string_view text, float font_size, Viewport viewport);

// The tokens of a track list: split at spaces and tabs outside parentheses and square brackets.
[[nodiscard]] std::vector<std::string_view> split_track_list_tokens(std::string_view text);

// Appends the tracks of one token: nothing for a line-name group, a numeric repeat() expanded (nested ones
// too), one track for anything else. Stops once `tracks` holds kMaxGridTracks.
void append_track_list_token(std::string_view token, float font_size, Viewport viewport,
                             std::vector<css::GridTrackSize>& tracks);

// The rows of grid-template-areas, each row's names joined by single spaces; nothing for "none" or no row.
[[nodiscard]] std::optional<std::vector<std::string>> parse_grid_template_areas(std::string_view text);

// grid-template: row sizes and area rows before the "/", columns after it. Without a slash the whole value is
// the columns. A part before the slash without quoted strings is a plain row track list.
struct GridTemplate {
  std::vector<css::GridTrackSize> rows;
  std::optional<std::vector<std::string>> areas;
  GridTrackList columns;
};
[[nodiscard]] GridTemplate parse_grid_template(std::string_view text, float font_size, Viewport viewport);

// One grid line number ("auto" and anything that is not a signed 16-bit integer give none).
[[nodiscard]] std::optional<std::int16_t> parse_grid_line(std::string_view text);

// "start / end" with span parts, as grid-row and grid-column hold it.
struct GridLinePair {
  std::optional<std::int16_t> start;
  std::optional<std::int16_t> end;
  std::optional<std::uint16_t> span;

  friend bool operator==(const GridLinePair&, const GridLinePair&) = default;
};
[[nodiscard]] GridLinePair parse_grid_line_pair(std::string_view text);

// grid-area: a name, or line numbers "row-start / column-start / row-end / column-end".
void parse_grid_area(css::ComputedStyle& style, std::string_view text);

// grid-row and grid-column (start and end always, the span only when the value holds one), and their four
// -start and -end longhands (one line field each).
void parse_grid_line_placement(css::ComputedStyle& style, std::string_view name, std::string_view text);

// grid-auto-flow: "dense", "column", "row dense" and "column dense"; anything else is row.
[[nodiscard]] css::GridAutoFlow parse_grid_auto_flow_value(std::string_view text);

}  // namespace morva::web
