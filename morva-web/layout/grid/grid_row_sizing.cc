/*
 * Does the arithmetic on track sizes: what a track starts at, whether content or a flexible factor
 * sizes it, and how a definite height is divided among rows. It works on plain vectors in which
 * tracks and sizes share an index, and column sizing uses the same track helpers. The two row
 * functions change `heights` in place, one for rows that overflow the height and one for rows that
 * leave some of it free.
 */
#include "morva-web/layout/grid/grid_row_sizing.h"

#include <cmath>
#include <limits>

#include "morva-web/layout/box_metrics.h"

namespace morva::web {
namespace {

using Kind = css::GridTrackSize::Kind;

// A height limit as a content height: a length, a percentage or calc of a known basis, or a calc whose
// percentage is 0 also without one; under border-box sizing less the vertical frame.
std::optional<float> limit_content_height(const css::ComputedStyle& style,
                                          const std::optional<css::LengthPercentageAuto>& limit,
                                          const BoxMetrics& metrics, std::optional<float> basis) {
  if (!limit) return std::nullopt;
  // NaN stands for an unknown basis, so that a percentage is not resolved as if the basis were 0.
  float base = basis.value_or(std::numeric_limits<float>::quiet_NaN());
  // With no percentage to speak of the basis does not matter, and 0 lets calc(0% + 20px) resolve
  // to 20.
  if (limit->kind == css::LengthPercentageAuto::Kind::Calc && std::fabs(limit->percentage) <= kLayoutEpsilon) {
    base = 0.0f;
  }
  std::optional<float> value = definite_size(limit, base, style.font.size);
  if (value && style.box_sizing == css::BoxSizing::BorderBox) {
    // A border-box limit of 100 with a frame of 24 becomes 76, and the caller adds the frame back.
    // A limit of 10 becomes 0, which keeps the box at least as tall as its frame.
    value = max_length(*value - metrics.vertical_frame(), 0.0f);
  }
  return value;
}

}  // namespace

float base_track_size(const css::GridTrackSize& track) {
  switch (track.kind) {
    case Kind::Px:
      return track.value;
    case Kind::MinmaxPxFr:
    case Kind::MinmaxPxPx:
    case Kind::MinmaxPxAuto:
      return track.min;
    default:
      return 0.0f;
  }
}

bool is_content_sized_track(const css::GridTrackSize& track) {
  return track.kind == Kind::Auto || track.kind == Kind::MinContent || track.kind == Kind::MaxContent ||
         track.kind == Kind::MinmaxAutoMax || track.kind == Kind::MinmaxPxAuto;
}

// A `MinmaxAutoMax` track with an fr maximum is content-sized as well, so it can grow from its
// items and then take a share of the free space.
float track_flex_factor(const css::GridTrackSize& track) {
  float factor = 0.0f;
  if (track.kind == Kind::Fr) factor = track.value;
  if (track.kind == Kind::MinmaxPxFr) factor = track.max;
  if (track.kind == Kind::MinmaxAutoMax && track.max_is_fr) factor = track.max;
  return factor > 0.0f ? factor : 0.0f;
}

float spanned_size(const std::vector<float>& sizes, std::uint64_t first, std::uint64_t count, float gap) {
  float total = 0.0f;
  std::uint64_t tracks = 0;
  // Comparing `i - first` with the span avoids the overflow `first + count` could have. With sizes
  // 10, 20, 30 and a gap of 4, a span of 5 from track 1 gives 20 + 30 + 4 = 54: the cut tracks add
  // no gaps.
  for (std::uint64_t i = first; i < sizes.size() && i - first < count; ++i, ++tracks) total += sizes[i];
  if (tracks > 1) total += static_cast<float>(tracks - 1) * gap;
  return total;
}

HeightLimits resolve_min_max_height(const css::ComputedStyle& style, const BoxMetrics& metrics,
                                    std::optional<float> basis) {
  const float frame = metrics.vertical_frame();
  HeightLimits limits{0.0f, std::numeric_limits<float>::infinity()};
  if (const auto min = limit_content_height(style, style.min_height, metrics, basis)) {
    limits.min = *min + frame;
  } else if (!style.min_height) {
    limits.min = frame;
  }
  if (const auto max = limit_content_height(style, style.max_height, metrics, basis)) limits.max = *max + frame;
  return limits;
}

void fit_rows_into_height(const std::vector<css::GridTrackSize>& tracks, const std::vector<float>& minimums,
                          float content_height, float gaps, std::vector<float>& heights) {
  float room = content_height - gaps;
  struct Growing {
    std::size_t row;
    float full;
  };
  std::vector<Growing> growing;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    // Other rows, and rows without a track entry, keep their height and only take from the room.
    if (i < tracks.size() && (tracks[i].kind == Kind::Auto || tracks[i].kind == Kind::MinmaxPxAuto)) {
      const float full = heights[i];
      // A minimum above the row's present height does not raise it.
      heights[i] = min_length(i < minimums.size() ? minimums[i] : 0.0f, full);
      if (heights[i] < full) growing.push_back({i, full});
    }
    room -= heights[i];
  }
  // Each round either uses up the room or brings a row to its full height, which ends the loop.
  // Full heights 30 and 90, both with minimum 20, in a height of 100: room is 60, the first round
  // gives 10 and 30, the second gives the remaining 20 to the second row, and the rows end at 30
  // and 70.
  while (room > 0.01f && !growing.empty()) {
    const float share = room / static_cast<float>(growing.size());
    for (const Growing& g : growing) {
      const float grow = min_length(share, g.full - heights[g.row]);
      heights[g.row] += grow;
      room -= grow;
    }
    std::erase_if(growing, [&](const Growing& g) { return !(g.full - heights[g.row] > 0.01f); });
  }
}

void grow_flexible_rows(const std::vector<css::GridTrackSize>& tracks, float content_height, float gaps,
                        std::vector<float>& heights) {
  float factors = 0.0f;
  float used = gaps;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (i < tracks.size()) factors += track_flex_factor(tracks[i]);
    used += heights[i];
  }
  // Without flexible rows there is nothing to share, and the division below needs a sum above 0.
  if (!(factors > kLayoutEpsilon)) return;
  const float free = max_length(content_height - used, 0.0f);
  if (!(free > kLayoutEpsilon)) return;
  for (std::size_t i = 0; i < heights.size() && i < tracks.size(); ++i) {
    // The share is added to what the row already has. Factors 1 and 3 with 80 free add 20 and 60.
    heights[i] += track_flex_factor(tracks[i]) / factors * free;
  }
}

}  // namespace morva::web
