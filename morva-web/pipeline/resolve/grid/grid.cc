/*
 * Turns the text of grid declarations into track lists, area rows, line numbers and spans. Track
 * text is cut at top-level white space, and each plain token goes through parse_grid_track_size,
 * which answers with an auto track when it can't read one, so a bad size still holds its place in
 * the list. The template reader splits at the slash and hands each side to the list readers. The
 * two placement readers write straight into the style, where an unreadable line number clears its
 * field.
 */
#include "morva-web/pipeline/resolve/grid/grid.h"

#include <cstdint>
#include <string>

#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/properties/numeric_longhands.h"
#include "morva-web/pipeline/support/properties/value_parse.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

using css::GridTrackSize;

// Takes the number before a lower-case "fr", so "1.5fr" gives 1.5; a bare "fr" gives nothing.
std::optional<float> fr_factor(std::string_view text) {
  if (!text.ends_with("fr")) return std::nullopt;
  return parse_f32(trim_white_space(text.substr(0, text.size() - 2)));
}

std::optional<float> length_px(std::string_view text, float font_size, Viewport viewport) {
  const std::optional<css::Length> length = parse_length(text);
  if (!length) return std::nullopt;
  // The qualifier reaches the four-argument resolver instead of this wrapper.
  return web::length_px(length->unit, length->value, font_size, viewport);
}

// Appends to `out` without clearing it, which lets a repeat() body be read by the same function
// into a list of its own.
void append_tracks(std::string_view text, float font_size, Viewport viewport, std::vector<GridTrackSize>& out) {
  for (const std::string_view token : split_top_level_whitespace(text)) {
    if (token.starts_with('[')) continue;  // line names are not kept
    if (token.starts_with("repeat(") && token.ends_with(')')) {
      // Drops the 7 characters of "repeat(" and the closing parenthesis, 8 in all.
      const std::string_view inner = token.substr(7, token.size() - 8);
      // The first comma ends the count; later ones belong to the body, as in "repeat(2,
      // minmax(10px, 1fr))".
      const std::size_t comma = inner.find(',');
      if (comma == std::string_view::npos) continue;
      const std::optional<float> count = parse_f32(trim_white_space(inner.substr(0, comma)));
      // A count that is no number, negative or above 10000 drops the whole repeat and adds no
      // track, unlike an unreadable size. NaN passes these comparisons, but float_to_count makes
      // it 0.
      if (!count || *count < 0.0f || *count > 10'000.0f) continue;
      std::vector<GridTrackSize> once;
      append_tracks(inner.substr(comma + 1), font_size, viewport, once);
      // The body is read once and copied: "repeat(2, 10px 1fr)" appends 10px, 1fr, 10px, 1fr. A
      // fractional count is truncated, so 2.5 repeats twice.
      for (std::uint32_t i = 0; i < float_to_count(*count); ++i) out.insert(out.end(), once.begin(), once.end());
      continue;
    }
    out.push_back(parse_grid_track_size(token, font_size, viewport));
  }
}

std::optional<std::int16_t> grid_line(std::string_view text) {
  const std::optional<float> number = parse_f32(trim_white_space(text));
  // Only whole numbers other than 0 are lines: "-1" is kept, while "2.5" truncates to 2, differs
  // from itself and gives nothing.
  if (!number || *number != static_cast<float>(static_cast<std::int16_t>(*number)) || *number == 0.0f) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(*number);
}

// "span N" as N.
std::optional<std::uint16_t> grid_span(std::string_view text) {
  text = trim_white_space(text);
  if (!text.starts_with("span")) return std::nullopt;
  const std::optional<float> number = parse_f32(trim_white_space(text.substr(4)));
  // The bounds are checked before the cast, so the result fits 16 bits and is at least 1; "span
  // 2.7" gives 2.
  if (!number || *number < 1.0f || *number > 65535.0f) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

}  // namespace

GridTrackSize parse_grid_track_size(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  if (text == "min-content") return GridTrackSize{.kind = GridTrackSize::Kind::MinContent};
  if (text == "max-content") return GridTrackSize{.kind = GridTrackSize::Kind::MaxContent};
  if (const auto factor = fr_factor(text)) return GridTrackSize::fr(*factor);
  if (text.starts_with("minmax(") && text.ends_with(')')) {
    const std::string_view inner = text.substr(7, text.size() - 8);
    const std::size_t comma = inner.find(',');
    if (comma != std::string_view::npos) {
      const std::string_view min = trim_white_space(inner.substr(0, comma));
      const std::string_view max = trim_white_space(inner.substr(comma + 1));
      const std::optional<float> min_px = length_px(min, font_size, viewport);
      if (const auto factor = fr_factor(max)) {
        // The flag tells how the number is meant: true for an fr factor, false for pixels.
        if (min == "auto") return GridTrackSize::minmax_auto_max(*factor, true);
        if (min_px) return GridTrackSize::minmax_px_fr(*min_px, *factor);
      } else if (const auto max_px = length_px(max, font_size, viewport)) {
        if (min == "auto") return GridTrackSize::minmax_auto_max(*max_px, false);
        if (min_px) return GridTrackSize::minmax_px_px(*min_px, *max_px);
      }
      // Any other pairing, such as "minmax(min-content, 1fr)", becomes a plain auto track.
      return GridTrackSize{};
    }
  }
  if (const auto px = length_px(text, font_size, viewport)) return GridTrackSize::px(*px);
  return GridTrackSize{};
}

GridTrackList parse_grid_track_list(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  GridTrackList out;
  if (text.empty() || text == "none") return out;
  // One auto-fill or auto-fit repeat: a single track whose px size is the minimum.
  for (const auto& [prefix, fill] : {std::pair{"repeat(auto-fill,", true}, std::pair{"repeat(auto-fit,", false}}) {
    if (text.starts_with(prefix) && text.ends_with(')')) {
      const std::string_view prefix_view(prefix);
      // The text between the prefix and the last parenthesis is read as one track size. For
      // "repeat(auto-fill, minmax(200px, 1fr))" that is a 200px to 1fr track, and the minimum
      // below becomes 200.
      const GridTrackSize track = parse_grid_track_size(
          text.substr(prefix_view.size(), text.size() - prefix_view.size() - 1), font_size, viewport);
      out.tracks.push_back(track);
      // Only a fixed size or a pixel minimum with an fr maximum yields a minimum; for other kinds
      // the track is listed and the minimum stays empty.
      std::optional<float> minimum;
      if (track.kind == GridTrackSize::Kind::Px) minimum = track.value;
      if (track.kind == GridTrackSize::Kind::MinmaxPxFr) minimum = track.min;
      (fill ? out.auto_fill_min_px : out.auto_fit_min_px) = minimum;
      return out;
    }
  }
  append_tracks(text, font_size, viewport, out.tracks);
  return out;
}

std::optional<std::vector<std::string>> parse_grid_template_areas(std::string_view text) {
  text = trim_white_space(text);
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('"', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('"', open + 1);
    // An unclosed quote ends the reading, and the rows found before it are kept.
    if (close == std::string_view::npos) break;
    std::string row;
    for (const std::string_view name : split_top_level_whitespace(text.substr(open + 1, close - open - 1))) {
      if (!row.empty()) row += ' ';
      row += name;
    }
    // A quoted row without names is left out, so it doesn't count as a row.
    if (!row.empty()) rows.push_back(std::move(row));
    at = close + 1;
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

GridTemplate parse_grid_template(std::string_view text, float font_size, Viewport viewport) {
  GridTemplate out;
  bool quoted = false;
  std::size_t slash = std::string_view::npos;
  int depth = 0;
  // Finds the first slash outside quotes and parentheses; the depth never falls below zero on a
  // stray closing parenthesis.
  for (std::size_t i = 0; i < text.size() && slash == std::string_view::npos; ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == '/' && depth == 0) slash = i;
  }
  // Without a slash the whole text is read as columns, and rows and areas stay empty.
  if (slash == std::string_view::npos) {
    out.columns = parse_grid_track_list(text, font_size, viewport);
    return out;
  }
  const std::string_view rows = text.substr(0, slash);
  out.areas = parse_grid_template_areas(rows);
  // Row sizes are what stands outside the quoted area rows.
  std::string sizes;
  bool in_quotes = false;
  for (const char c : rows) {
    if (c == '"') {
      in_quotes = !in_quotes;
      // Each quote leaves a space, so sizes on either side of an area row can't fuse: "40px", a
      // quoted row and "60px" written without gaps still give two tokens.
      sizes += ' ';
    } else if (!in_quotes) {
      sizes += c;
    }
  }
  append_tracks(sizes, font_size, viewport, out.rows);
  out.columns = parse_grid_track_list(text.substr(slash + 1), font_size, viewport);
  return out;
}

void parse_grid_area(css::ComputedStyle& style, std::string_view text) {
  text = trim_white_space(text);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = text.find('/', start);
    // At the last part `slash` is npos, and the huge count is clamped to the end of the text. At
    // least one part is always pushed, which makes parts[0] valid even for empty text.
    parts.push_back(trim_white_space(text.substr(start, slash - start)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const std::optional<std::int16_t> first = grid_line(parts[0]);
  // A single part that is neither a line nor a span is an area name; "auto" and empty text change
  // nothing.
  if (parts.size() == 1 && !first && !grid_span(parts[0])) {
    if (!text.empty() && text != "auto") style.grid_area = std::string(text);
    return;
  }
  style.grid_row_start = first;
  // Parts left out clear their fields: "2 / 3" sets row start 2 and column start 3 and empties
  // both ends.
  style.grid_column_start = parts.size() > 1 ? grid_line(parts[1]) : std::nullopt;
  style.grid_row_end = parts.size() > 2 ? grid_line(parts[2]) : std::nullopt;
  style.grid_column_end = parts.size() > 3 ? grid_line(parts[3]) : std::nullopt;
}

void parse_grid_line_placement(css::ComputedStyle& style, std::string_view name, std::string_view text) {
  // Any name that doesn't begin with "grid-row" is handled as a column.
  const bool row = name.starts_with("grid-row");
  auto& start = row ? style.grid_row_start : style.grid_column_start;
  auto& end = row ? style.grid_row_end : style.grid_column_end;
  auto& span = row ? style.grid_row_span : style.grid_column_span;
  if (name.ends_with("-start")) {
    start = grid_line(text);
    return;
  }
  if (name.ends_with("-end")) {
    end = grid_line(text);
    return;
  }
  const std::size_t slash = text.find('/');
  const std::string_view first = text.substr(0, slash);
  const std::string_view second = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
  // "1 / span 2" gives start 1, no end and span 2, since a span is not a line number.
  start = grid_line(first);
  end = grid_line(second);
  if (auto count = grid_span(first)) span = count;
  // Read last, so the second side wins when both are spans.
  if (auto count = grid_span(second)) span = count;
}

}  // namespace morva::web
