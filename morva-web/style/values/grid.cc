/*
 * Turns the text of grid properties into track sizes, area rows, line numbers and flow values. A
 * track list is cut into tokens at top-level blanks, each token is read as one track or an
 * expanded repeat(), and lengths become pixels at once from the given font size and viewport.
 * Track text that cannot be read becomes the default GridTrackSize, the same as "auto", so the
 * tracks after it keep their positions. Most functions return their result; the area and placement
 * functions write into the ComputedStyle passed to them.
 */
#include "morva-web/style/values/grid.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::GridTrackSize;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_ascii_digit); }

// A decimal literal (optional sign, digits, optional fraction and exponent) as f32; locale-free.
std::optional<float> read_number(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no leading "+". Only one is removed,
  // so '+-5' fails the test below, its next character being neither a digit nor a point.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars would also take "inf" and "nan", which are no CSS numbers.
  if (body.empty() || !(is_ascii_digit(body.front()) || body.front() == '.')) return std::nullopt;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // The number must fill the whole text: '12x' stops at the x and is refused, as is a value
  // outside the range of float.
  if (error != std::errc{} || end != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

// An unsigned decimal count with an optional leading "+", saturated at the largest size.
std::optional<std::size_t> read_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (!all_digits(text)) return std::nullopt;
  std::size_t count = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying, so count * 10 + digit cannot wrap around. A huge repeat count
    // becomes the maximum instead of a small wrong number, and the track cap then limits it.
    if (count > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::numeric_limits<std::size_t>::max();
    count = count * 10 + digit;
  }
  return count;
}

// An integer of type T with an optional sign ("+" only when `allow_minus` is false).
template <typename T>
std::optional<T> read_integer(std::string_view text, bool allow_minus) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this test '+-5' would lose its plus and be read as -5 by from_chars.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  } else if (text.starts_with('-') && !allow_minus) {
    return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number outside the range of T is an error, not a truncation: '40000' gives no 16-bit signed
  // line number.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> fr_factor(std::string_view text) {
  if (!text.ends_with("fr")) return std::nullopt;
  return read_number(trim_white_space(text.substr(0, text.size() - 2)));
}

// Appends `once` to `tracks` `count` times, stopping at the track cap.
void append_repeated(const std::vector<GridTrackSize>& once, std::size_t count, std::vector<GridTrackSize>& tracks) {
  // An empty list would never make `tracks` grow, so the cap could not end the loop below and a
  // saturated count would keep it running practically for ever.
  if (once.empty()) return;
  for (std::size_t i = 0; i < count && tracks.size() < kMaxGridTracks; ++i) {
    // The last copy may be cut short: with room for two tracks and three in `once`, only the first
    // two are added, so the list ends exactly at the cap.
    const std::size_t room = kMaxGridTracks - tracks.size();
    tracks.insert(tracks.end(), once.begin(), once.begin() + static_cast<std::ptrdiff_t>(std::min(room, once.size())));
  }
}

void append_token_list(std::string_view text, float font_size, Viewport viewport, std::vector<GridTrackSize>& out) {
  for (const std::string_view token : split_track_list_tokens(text)) {
    if (out.size() >= kMaxGridTracks) return;
    append_track_list_token(token, font_size, viewport, out);
  }
}

// The index of the parenthesis closing the one at `open`, or npos.
std::size_t closing_parenthesis(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    // Nested pairs are counted, so in 'repeat(2, minmax(0, 1fr))' the search from index 6 passes
    // the inner closing parenthesis and returns the last one.
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// One quoted area row: its names split at white space and joined by single spaces.
std::string normalized_area_row(std::string_view row) {
  std::string out;
  std::size_t i = 0;
  while (i < row.size()) {
    while (i < row.size() && is_ascii_white_space(row[i])) ++i;
    const std::size_t start = i;
    while (i < row.size() && !is_ascii_white_space(row[i])) ++i;
    // Reached when only white space was left, so trailing blanks add no empty name.
    if (i == start) break;
    if (!out.empty()) out += ' ';
    out.append(row.substr(start, i - start));
  }
  return out;
}

// Calls `visit` with each complete quoted string of `text` (either quote, as CSS strings), in order, and the
// text that follows it up to the next quote or the end. An opening quote without a closing one ends the walk.
template <typename Visit>
void for_each_quoted_row(std::string_view text, Visit visit) {
  constexpr std::string_view kQuotes = "\"'";
  for (std::size_t at = 0;;) {
    const std::size_t open = text.find_first_of(kQuotes, at);
    if (open == std::string_view::npos) return;
    // The closing quote must be of the same kind as the opening one, so an apostrophe inside a
    // double-quoted row does not end it.
    const std::size_t close = text.find(text[open], open + 1);
    if (close == std::string_view::npos) return;
    const std::size_t next = text.find_first_of(kQuotes, close + 1);
    // For the text "a b" 40px "c d" with its quotes, the first call gets 'a b' and ' 40px ', and
    // the second gets 'c d' and an empty text.
    visit(text.substr(open + 1, close - open - 1),
          text.substr(close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1));
    at = close + 1;
  }
}

// "span N": the count N, or none for a text that is no span or a count that is not an unsigned 16-bit number.
struct SpanPart {
  bool is_span = false;
  std::optional<std::uint16_t> count;
};
SpanPart span_part(std::string_view text) {
  if (!text.starts_with("span")) return {};
  // The count is whatever follows the four letters of "span": 'span 3' gives 3, while a bare
  // 'span' is a span without a count.
  return {true, read_integer<std::uint16_t>(trim_white_space(text.substr(4)), false)};
}

}  // namespace

std::optional<float> resolve_grid_length(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  if (text == "0") return 0.0f;
  const float vmax = std::max(viewport.width, viewport.height);
  const float vmin = std::min(viewport.width, viewport.height);
  struct Unit {
    std::string_view suffix;
    float scale;
  };
  // The order of this table matters, because the first matching suffix decides. "rem" must come
  // before "em", the dv, sv and lv units before their plain forms, and "vmin" before "in". If "em"
  // came first, '2rem' would leave '2r' as its number and be refused instead of giving 32. "rem"
  // uses a fixed 16 pixels, while "em" uses the font size passed in.
  const std::array<Unit, 24> units{{
      {"px", 1.0f},
      {"rem", 16.0f},
      {"em", font_size},
      {"dvmax", vmax / 100.0f},
      {"svmax", vmax / 100.0f},
      {"lvmax", vmax / 100.0f},
      {"vmax", vmax / 100.0f},
      {"dvmin", vmin / 100.0f},
      {"svmin", vmin / 100.0f},
      {"lvmin", vmin / 100.0f},
      {"vmin", vmin / 100.0f},
      {"dvw", viewport.width / 100.0f},
      {"svw", viewport.width / 100.0f},
      {"lvw", viewport.width / 100.0f},
      {"vw", viewport.width / 100.0f},
      {"dvh", viewport.height / 100.0f},
      {"svh", viewport.height / 100.0f},
      {"lvh", viewport.height / 100.0f},
      {"vh", viewport.height / 100.0f},
      {"pt", 96.0f / 72.0f},
      {"pc", 16.0f},
      {"cm", 96.0f / 2.54f},
      {"mm", 96.0f / 25.4f},
      {"in", 96.0f},
  }};
  for (const Unit& unit : units) {
    if (!text.ends_with(unit.suffix)) continue;
    const std::optional<float> number = read_number(text.substr(0, text.size() - unit.suffix.size()));
    // A matching suffix with an unreadable number ends the search; no later unit is tried.
    if (!number) return std::nullopt;
    return *number * unit.scale;
  }
  // No unit matched, so only a bare number is accepted. A percentage fails here, which lets
  // parse_grid_track_size treat it separately.
  return read_number(text);
}

GridTrackSize parse_grid_track_size(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  // A bracketed list of line names has no size of its own and gives the default. In track lists
  // such tokens are dropped earlier, by append_track_list_token.
  if (text.starts_with('[') && text.ends_with(']')) return GridTrackSize{};
  if (text == "auto") return GridTrackSize{};
  if (text == "min-content") return GridTrackSize{.kind = GridTrackSize::Kind::MinContent};
  if (text == "max-content") return GridTrackSize{.kind = GridTrackSize::Kind::MaxContent};
  if (const auto factor = fr_factor(text)) return GridTrackSize::fr(*factor);
  if (text.starts_with("minmax(") && text.ends_with(')')) {
    // Seven characters for "minmax(" and one for the closing parenthesis are cut off.
    const std::string_view inner = text.substr(7, text.size() - 8);
    if (const std::size_t comma = inner.find(','); comma != std::string_view::npos) {
      const std::string_view min = trim_white_space(inner.substr(0, comma));
      const std::string_view max = trim_white_space(inner.substr(comma + 1));
      // Empty for "auto" and for other minimums that are not lengths; the branches below test
      // "auto" by its text first.
      const std::optional<float> min_px = resolve_grid_length(min, font_size, viewport);
      // The maximum is tried as fr, then as a length, then as "auto". 'minmax(100px, 1fr)' has
      // min_px 100 and factor 1 and becomes minmax_px_fr(100, 1), while 'minmax(auto, 200px)'
      // becomes minmax_auto_max(200, false), the flag telling that the maximum is not an fr
      // factor.
      if (const auto factor = fr_factor(max)) {
        if (min == "auto") return GridTrackSize::minmax_auto_max(*factor, true);
        if (min_px) return GridTrackSize::minmax_px_fr(*min_px, *factor);
      } else if (const auto max_px = resolve_grid_length(max, font_size, viewport)) {
        if (min == "auto") return GridTrackSize::minmax_auto_max(*max_px, false);
        if (min_px) return GridTrackSize::minmax_px_px(*min_px, *max_px);
      } else if (max == "auto" && min_px) {
        // Sized by its content as an auto track is, but never below the minimum.
        return GridTrackSize::minmax_px_auto(std::fmax(*min_px, 0.0f));
      }
      // Pairs that match none of the forms above, such as 'minmax(min-content, 1fr)', are treated
      // like "auto".
      return GridTrackSize{};
    }
  }
  if (const auto px = resolve_grid_length(text, font_size, viewport)) return GridTrackSize::px(*px);
  if (text.ends_with('%')) {
    // A percentage is stored as a flexible share instead of a length, as no container size is
    // available here: '25%' gives fr(0.25).
    if (const auto percent = read_number(text.substr(0, text.size() - 1))) return GridTrackSize::fr(*percent / 100.0f);
  }
  return GridTrackSize{};
}

std::vector<std::string_view> split_track_list_tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  int depth = 0;
  bool bracket = false;
  std::size_t start = 0;
  // Only ASCII bytes split or nest, and no byte of a multi-byte UTF-8 sequence is ASCII, so bytes will do.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The loop runs one step past the text and treats the end as a blank, so the last token is
    // flushed without a separate step, even if a parenthesis or bracket is still open.
    const bool end = i == text.size();
    const char c = end ? ' ' : text[i];
    if (c == '(') ++depth;
    // A stray closing parenthesis leaves the depth at 0; a negative depth would stop later blanks
    // from splitting.
    if (c == ')' && depth > 0) --depth;
    if (c == '[') bracket = true;
    if (c == ']') bracket = false;
    // '1fr minmax(10px, 2fr) [a b] auto' gives four tokens, because the blanks inside the
    // parentheses and the brackets do not split.
    if ((c == ' ' || c == '\t') && (end || (depth == 0 && !bracket))) {
      // Runs of blanks leave i equal to start, so no empty token is stored.
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return tokens;
}

void append_track_list_token(std::string_view token, float font_size, Viewport viewport,
                             std::vector<GridTrackSize>& tracks) {
  if (tracks.size() >= kMaxGridTracks) return;
  if (token.starts_with('[') && token.ends_with(']')) return;  // line names are not kept
  if (token.starts_with("repeat(") && token.ends_with(')')) {
    const std::string_view inner = token.substr(7, token.size() - 8);
    const std::size_t comma = inner.find(',');
    if (comma != std::string_view::npos) {
      if (const std::optional<std::size_t> count = read_count(trim_white_space(inner.substr(0, comma)))) {
        std::vector<GridTrackSize> once;
        // This calls back into this function for every token of the body, so a nested repeat() is
        // expanded from the inside out. `once` starts empty and has the same cap as the outer
        // list.
        append_token_list(inner.substr(comma + 1), font_size, viewport, once);
        // 'repeat(2, 10px 1fr)' adds four tracks: 10px, 1fr, 10px, 1fr. A count of 0 adds none.
        append_repeated(once, *count, tracks);
        return;
      }
    }
  }
  // Also reached by a repeat() whose count is no number, such as "auto-fill" next to other tracks.
  // The size parser does not know that form, so it adds a single default track.
  tracks.push_back(parse_grid_track_size(token, font_size, viewport));
}

GridTrackList parse_grid_track_list(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  GridTrackList out;
  if (text.empty() || text == "none") return out;
  // It is not enough that the text starts with "repeat(" and ends with a parenthesis: 'repeat(2,
  // 1fr) repeat(3, 2fr)' does both but holds two functions. The parenthesis opened at index 6 must
  // be the one that closes at the very end.
  const bool whole_repeat =
      text.starts_with("repeat(") && text.size() >= 8 && closing_parenthesis(text, 6) == text.size() - 1;
  if (!whole_repeat) {
    append_token_list(text, font_size, viewport, out.tracks);
    return out;
  }
  const std::string_view inner = text.substr(7, text.size() - 8);
  const std::size_t comma = inner.find(',');
  if (comma == std::string_view::npos) return out;
  const std::string_view count = trim_white_space(inner.substr(0, comma));
  const std::string_view body = inner.substr(comma + 1);
  // An automatic repeat is not expanded here. The list holds one sample track, and its minimum
  // width goes into the field for the keyword used: 'repeat(auto-fill, minmax(200px, 1fr))' gives
  // one track and auto_fill_min_px 200.
  if (count == "auto-fill" || count == "auto-fit") {
    const GridTrackSize track = parse_grid_track_size(body, font_size, viewport);
    out.tracks.push_back(track);
    std::optional<float> minimum;
    // Only a fixed length or a pixel minimum with an fr maximum supplies a minimum; for other
    // kinds the field stays empty.
    if (track.kind == GridTrackSize::Kind::Px) minimum = track.value;
    if (track.kind == GridTrackSize::Kind::MinmaxPxFr) minimum = track.min;
    (count == "auto-fill" ? out.auto_fill_min_px : out.auto_fit_min_px) = minimum;
    return out;
  }
  if (const std::optional<std::size_t> times = read_count(count)) {
    std::vector<GridTrackSize> once;
    append_token_list(body, font_size, viewport, once);
    append_repeated(once, *times, out.tracks);
  }
  return out;
}

std::optional<std::vector<std::string>> parse_grid_template_areas(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty() || text == "none") return std::nullopt;
  std::vector<std::string> rows;
  // Only the quoted parts count; text between the rows is ignored here. '"a  b" "c d"' gives the
  // rows 'a b' and 'c d'.
  for_each_quoted_row(text, [&](std::string_view quoted, std::string_view) {
    std::string row = normalized_area_row(quoted);
    if (!row.empty()) rows.push_back(std::move(row));
  });
  if (rows.empty()) return std::nullopt;
  return rows;
}

GridTemplate parse_grid_template(std::string_view text, float font_size, Viewport viewport) {
  text = trim_white_space(text);
  GridTemplate out;
  char quote = 0;  // the quote of the string being read, if any
  int depth = 0;
  std::size_t slash = std::string_view::npos;
  // Finds the first slash outside quotes and parentheses, which separates the rows from the
  // columns. The loop ends as soon as `slash` is set.
  for (std::size_t i = 0; i < text.size() && slash == std::string_view::npos; ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == '/' && depth == 0) slash = i;
  }
  if (slash == std::string_view::npos) {
    out.columns = parse_grid_track_list(text, font_size, viewport);
    return out;
  }
  const std::string_view rows = trim_white_space(text.substr(0, slash));
  out.columns = parse_grid_track_list(text.substr(slash + 1), font_size, viewport);
  // Quotes before the slash decide between the two row forms: without them it is a track list,
  // with them area rows that may each be followed by a size.
  if (rows.find_first_of("\"'") == std::string_view::npos) {
    // The rows / columns form of CSS: a plain row track list before the slash.
    out.rows = parse_grid_track_list(rows, font_size, viewport).tracks;
    return out;
  }
  std::vector<std::string> areas;
  // Every quoted row adds a row size, also one whose area row holds no name.
  for_each_quoted_row(rows, [&](std::string_view quoted, std::string_view after) {
    std::string row = normalized_area_row(quoted);
    if (!row.empty()) areas.push_back(std::move(row));
    const std::string_view size = trim_white_space(after);
    if (out.rows.size() < kMaxGridTracks) {
      // A row without a size is an auto row. For '"a a" 40px "b c" / 1fr 2fr' the rows are 40px
      // and auto, and the columns are 1fr and 2fr.
      out.rows.push_back(size.empty() ? GridTrackSize{} : parse_grid_track_size(size, font_size, viewport));
    }
  });
  // `areas` stays unset when no row holds a name, so an empty list is not stored.
  if (!areas.empty()) out.areas = std::move(areas);
  return out;
}

std::optional<std::int16_t> parse_grid_line(std::string_view text) {
  text = trim_white_space(text);
  if (text == "auto") return std::nullopt;
  // Negative numbers are accepted, so '-1' reads as line -1. Unreadable text gives the same empty
  // result as "auto".
  return read_integer<std::int16_t>(text, true);
}

GridLinePair parse_grid_line_pair(std::string_view text) {
  text = trim_white_space(text);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    const SpanPart span = span_part(text);
    // A lone span has neither start nor end, and a missing or unreadable count stands for 1.
    if (span.is_span) return {std::nullopt, std::nullopt, span.count.value_or(1)};
    return {parse_grid_line(text), std::nullopt, std::nullopt};
  }
  const std::string_view a = trim_white_space(text.substr(0, slash));
  const std::string_view b = trim_white_space(text.substr(slash + 1));
  const std::optional<std::uint16_t> a_span = span_part(a).count;
  const std::optional<std::uint16_t> b_span = span_part(b).count;
  // The results are start, end and span, in that order. '2 / span 3' gives start 2 and span 3,
  // 'span 2 / 5' gives end 5 and span 2, and '1 / 3' gives two lines and no span. With a span on
  // both sides, the first is used.
  if (a_span && b_span) return {std::nullopt, std::nullopt, a_span};
  if (b_span) return {parse_grid_line(a), std::nullopt, b_span};
  if (a_span) return {std::nullopt, parse_grid_line(b), a_span};
  return {parse_grid_line(a), parse_grid_line(b), std::nullopt};
}

void parse_grid_area(css::ComputedStyle& style, std::string_view text) {
  text = trim_white_space(text);
  if (text.empty() || text == "auto") return;
  // Without a slash the text is taken as an area name and kept as written, so a lone number is
  // stored as a name too.
  if (text.find('/') == std::string_view::npos) {
    style.grid_area = std::string(text);
    return;
  }
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t slash = text.find('/', start);
    // When no slash is left, npos is passed as the length and the last part runs to the end of the
    // text.
    parts.push_back(trim_white_space(text.substr(start, slash == std::string_view::npos ? slash : slash - start)));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (parts.size() < 2 || parts.size() > 4) return;
  // The parts come in the order row start, column start, row end, column end, so '1 / 2 / 3 / 4'
  // spans rows 1 to 3 and columns 2 to 4.
  const std::optional<std::int16_t> row_start = parse_grid_line(parts[0]);
  const std::optional<std::int16_t> column_start = parse_grid_line(parts[1]);
  if (!row_start && !column_start) return;
  style.grid_row_start = row_start;
  style.grid_column_start = column_start;
  if (parts.size() > 2) style.grid_row_end = parse_grid_line(parts[2]);
  if (parts.size() > 3) style.grid_column_end = parse_grid_line(parts[3]);
}

// Picks the field of `style` from the property name; a name not listed here changes nothing. The
// single-line properties store an empty value for "auto", while grid-row and grid-column share one
// branch and differ only in the fields they write.
void parse_grid_line_placement(css::ComputedStyle& style, std::string_view name, std::string_view text) {
  if (name == "grid-row-start") {
    style.grid_row_start = parse_grid_line(text);
  } else if (name == "grid-row-end") {
    style.grid_row_end = parse_grid_line(text);
  } else if (name == "grid-column-start") {
    style.grid_column_start = parse_grid_line(text);
  } else if (name == "grid-column-end") {
    style.grid_column_end = parse_grid_line(text);
  } else if (name == "grid-row" || name == "grid-column") {
    const bool row = name == "grid-row";
    const GridLinePair pair = parse_grid_line_pair(text);
    (row ? style.grid_row_start : style.grid_column_start) = pair.start;
    (row ? style.grid_row_end : style.grid_column_end) = pair.end;
    if (pair.span) (row ? style.grid_row_span : style.grid_column_span) = pair.span;
  }
}

css::GridAutoFlow parse_grid_auto_flow_value(std::string_view text) {
  // After trimming, the whole text must match exactly, in lower case and with a single space
  // between two words. Everything else, including "row" itself and empty text, gives Row.
  text = trim_white_space(text);
  if (text == "dense") return css::GridAutoFlow::Dense;
  if (text == "column") return css::GridAutoFlow::Column;
  if (text == "row dense") return css::GridAutoFlow::RowDense;
  if (text == "column dense") return css::GridAutoFlow::ColumnDense;
  return css::GridAutoFlow::Row;
}

}  // namespace morva::web
