// Grid rows once every item has contributed: the rows fitted into a definite container height, the flexible
// rows given the free height, and the copy of the rows the stretch pass sizes items against.
#pragma once

#include <optional>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// What a track starts at before any item contributes: a px size or a minmax minimum, else 0.
[[nodiscard]] float base_track_size(const css::GridTrackSize& track);

// Whether items size the track from their content.
[[nodiscard]] bool is_content_sized_track(const css::GridTrackSize& track);

// The flexible factor of a track (fr, a minmax's fr maximum); 0 for any other track and a negative factor.
[[nodiscard]] float track_flex_factor(const css::GridTrackSize& track);

// The sum of `count` tracks from `first` and the gaps between them; a span past the last track is cut there.
[[nodiscard]] float spanned_size(const std::vector<float>& sizes, std::uint64_t first, std::uint64_t count, float gap);

// The border-box minimum and maximum heights of a box: a limit that resolves (a length, a percentage or calc of
// a known basis, a calc with no percentage) counts as a content height; an unset minimum gives the vertical
// frame, any other unresolvable minimum 0, an unresolvable maximum infinity.
struct HeightLimits {
  float min = 0.0f;
  float max = 0.0f;
};
[[nodiscard]] HeightLimits resolve_min_max_height(const css::ComputedStyle& style, const BoxMetrics& metrics,
                                                  std::optional<float> basis);

// The rows grow from their minimums to fit `content_height` less the gaps: auto rows first drop to their
// minimums, then take back what room is left in equal shares. Call only when the rows overflow the height.
void fit_rows_into_height(const std::vector<css::GridTrackSize>& tracks, const std::vector<float>& minimums,
                          float content_height, float gaps, std::vector<float>& heights);

// The flexible rows share the height the rows and gaps leave of `content_height`, by their factors.
void grow_flexible_rows(const std::vector<css::GridTrackSize>& tracks, float content_height, float gaps,
                        std::vector<float>& heights);

}  // namespace morva::web
