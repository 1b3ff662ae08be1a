// Cutting a run into pieces drawn with one face each (the primary face where it has the glyphs, a
// script-specific system font elsewhere), and measuring runs through that cut.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "morva-base/env.h"
#include "morva-base/segment.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/shaping/shape.h"

namespace zog::draw {

using zog::text::FontFace;

namespace {

// Chooses a font face for each grapheme cluster of a text run, joins neighbouring clusters with
// the same face into pieces, and derives widths, ink bounds and line metrics from those pieces.
// split_font_runs tests coverage against the primary face and asks fallback_face_for_char for the
// rest; that method keeps its answers in a cache guarded by fallback_mutex_. shape_pieces then
// shapes each piece and hands it to a visitor, which is how measure_run and run_ink_bounds see the
// glyphs, while fallback_line_metrics needs the pieces without shaping. The two free functions at
// the end give callers holding a plain TextProvider access to the system provider's results.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Arrows (U+2190 to U+21FF), geometric shapes and miscellaneous symbols. Characters in these
// blocks go to a symbol face even when the primary face has them, so widening a range changes how
// ordinary text is split. single_symbol_char repeats the same blocks and has to stay in step.
bool is_symbol(char32_t c) {
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x2600 && c <= 0x26FF);
}

// Decodes the text one code point at a time and stops early when the visitor returns false. The
// loop advances by the decoded length, so it relies on that length being at least one.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    const morva::base::Utf8Char c = morva::base::decode_utf8_at(text, i);
    i += c.length;
    if (!visit(c.code_point)) return;
  }
}

// Both ends of the range are inclusive, and the families are tried in the order listed.
struct FallbackRow {
  char32_t first;
  char32_t last;
  std::vector<std::string> families;
};

// The CJK face a Debian desktop installs when it has no Noto CJK: last in each CJK row.
constexpr const char* kLinuxCjk = "WenQuanYi Micro Hei";

const std::vector<FallbackRow>& fallback_rows() {
  // Built once, on first use, and kept for the process, so references into a row stay valid for
  // callers. The ranges do not overlap, so the order of the rows does not affect which one a
  // character finds.
  static const std::vector<FallbackRow> kRows = {
      {0x0900, 0x097F, {"Noto Sans Devanagari", "Devanagari Sangam MN", "Kohinoor Devanagari", "Nirmala UI", "Mangal"}},
      {0x0980, 0x09FF, {"Noto Sans Bengali", "Bangla Sangam MN", "Kohinoor Bangla", "Nirmala UI", "Vrinda"}},
      {0x0A00, 0x0A7F, {"Noto Sans Gurmukhi", "Gurmukhi MN", "Gurmukhi Sangam MN", "Nirmala UI", "Raavi"}},
      {0x0A80, 0x0AFF, {"Noto Sans Gujarati", "Gujarati Sangam MN", "Kohinoor Gujarati", "Nirmala UI", "Shruti"}},
      {0x0B80, 0x0BFF, {"Noto Sans Tamil", "Tamil Sangam MN", "Tamil MN", "Nirmala UI", "Latha"}},
      {0x0C00, 0x0C7F, {"Noto Sans Telugu", "Telugu Sangam MN", "Kohinoor Telugu", "Nirmala UI", "Gautami"}},
      {0x0C80, 0x0CFF, {"Noto Sans Kannada", "Kannada Sangam MN", "Kohinoor Kannada", "Nirmala UI", "Tunga"}},
      {0x0D00, 0x0D7F, {"Noto Sans Malayalam", "Malayalam Sangam MN", "Malayalam MN", "Nirmala UI", "Kartika"}},
      {0x0600, 0x06FF, {"Noto Sans Arabic", "Geeza Pro", "Arial", "Segoe UI", "Tahoma"}},
      {0x0590, 0x05FF, {"Noto Sans Hebrew", "Arial Hebrew", "New Peninim MT", "Segoe UI", "Arial"}},
      {0x3400, 0x4DBF, {"Noto Sans CJK SC", "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "SimSun", kLinuxCjk}},
      {0x4E00, 0x9FFF, {"Noto Sans CJK SC", "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "SimSun", kLinuxCjk}},
      {0x3040, 0x30FF,
       {"Noto Sans CJK JP", "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Yu Gothic", "Meiryo", kLinuxCjk}},
      {0xAC00, 0xD7AF, {"Noto Sans CJK KR", "Apple SD Gothic Neo", "Malgun Gothic", "NanumGothic", kLinuxCjk}},
  };
  return kRows;
}

// The script row a character falls in, numbered past the last code point so that it can share the fallback
// cache's keys with characters; none outside every row.
std::optional<char32_t> row_number(char32_t c) {
  const std::vector<FallbackRow>& rows = fallback_rows();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    // The last code point is U+10FFFF, so these numbers cannot equal a character. Arabic is at
    // index 8, for example, and gets 0x110008.
    if (c >= rows[index].first && c <= rows[index].last) return 0x110000 + static_cast<char32_t>(index);
  }
  return std::nullopt;
}

// Picks the list to search by name: the symbol list, the families of the character's script row,
// or a general list for everything else. The returned reference is to static storage.
const std::vector<std::string>& fallback_families(char32_t c) {
  static const std::vector<std::string> kSymbols = {"Apple Symbols", "Segoe UI Symbol", "Arial Unicode MS",
                                                    "Noto Sans Symbols", "Noto Sans Symbols 2", "DejaVu Sans"};
  const std::vector<FallbackRow>& kRows = fallback_rows();
  static const std::vector<std::string> kDefault = {"Arial Unicode MS", "Noto Sans", "DejaVu Sans", "Segoe UI",
                                                    "Arial"};
  if (is_symbol(c)) return kSymbols;
  for (const FallbackRow& row : kRows) {
    if (c >= row.first && c <= row.last) return row.families;
  }
  return kDefault;
}

}  // namespace

bool face_covers_char(const FontFace& face, char32_t c) {
  // Control characters count as covered, so a tab or line break does not send its cluster looking
  // for a fallback face.
  if (is_control(c)) return true;
  // Glyph 0 is the font's missing-glyph entry, so it means the face lacks the character.
  return face.glyph_for_char(c) != 0;
}

// Stops at the first character the face lacks. Empty text counts as covered.
bool face_covers_text(const FontFace& face, std::string_view text) {
  bool covered = true;
  for_each_char(text, [&](char32_t c) {
    // White space passes without asking the face, so a missing space glyph alone does not make a
    // text uncovered.
    covered = morva::base::is_unicode_white_space(c) || face_covers_char(face, c);
    return covered;
  });
  return covered;
}

// Gives the character a fallback face should be chosen for: the first one this face lacks, or else
// the first visible one. The second case serves symbols the primary face does have: for a covered
// U+2192 the result is U+2192 itself, so a symbol face can still be looked up. Text of white space
// and controls alone gives none.
std::optional<char32_t> first_uncovered_char(const FontFace& face, std::string_view text) {
  std::optional<char32_t> uncovered;
  std::optional<char32_t> visible;
  for_each_char(text, [&](char32_t c) {
    if (morva::base::is_unicode_white_space(c) || is_control(c)) return true;
    if (!visible) visible = c;
    if (!face_covers_char(face, c)) {
      uncovered = c;
      return false;
    }
    return true;
  });
  return uncovered ? uncovered : visible;
}

std::vector<zog::text::VariationSetting> font_variation_settings(float weight, const TextRunRequest& request,
                                                                 bool italic) {
  // The logical size drives optical sizing, so a page scaled for a dense display keeps the
  // letterforms of its nominal size; the device size stands in when the logical one is zero,
  // negative or not finite.
  float optical = request.logical_size > 0 && std::isfinite(request.logical_size) ? request.logical_size
                                                                                  : request.size;
  if (request.family) {
    const std::string lower = morva::base::ascii_lowercase(*request.family);
    // The search matches anywhere in the lowercased family string, not just a name that stands
    // first.
    if (lower.find("system-ui") != std::string::npos || lower.find("-apple-system") != std::string::npos) {
      optical = std::max(optical, 20.0f);
    }
  }
  // With a logical size of 13, opsz becomes 20 for a system-ui family and 17 for others; a size of
  // 120 is held at 96. Italic sets both ital and slnt, since a variable font may offer either
  // axis.
  return {{{'w', 'g', 'h', 't'}, weight},
          {{'o', 'p', 's', 'z'}, std::clamp(optical, 17.0f, 96.0f)},
          {{'i', 't', 'a', 'l'}, italic ? 1.0f : 0.0f},
          {{'s', 'l', 'n', 't'}, italic ? -12.0f : 0.0f}};
}

// Tells whether the text is one symbol and gives the least width it should take, its size but no
// less than 1. measure_run and rasterize_run both apply this to a whole piece, which keeps
// measured and drawn widths in agreement.
std::pair<bool, float> single_symbol_char(std::string_view text, float size) {
  const std::optional<char32_t> c = morva::base::single_code_point(text);
  if (c && ((*c >= 0x2190 && *c <= 0x21FF) || (*c >= 0x25A0 && *c <= 0x26FF))) return {true, std::max(size, 1.0f)};
  return {false, size};
}

// Finds a face for one character in steps: the character's own cache entry, then the face
// remembered for its script row, then the system's choice, then the listed families by name.
// Symbols skip the two middle steps and ask the system last. None means no step produced a face
// with the glyph.
std::optional<FontFace> SystemTextProvider::fallback_face_for_char(char32_t c, std::uint16_t weight,
                                                                   bool italic) const {
  {
    // The lock is held for the lookup alone, because the searches below are slow and take the same
    // mutex again. Two threads may therefore search for the same character at once; the later one
    // overwrites the entry. A cached empty result is returned too.
    std::lock_guard lock(fallback_mutex_);
    if (auto it = fallback_cache_.find({c, weight, italic}); it != fallback_cache_.end()) return it->second;
  }
  std::optional<FontFace> result;
  const zog::text::FontStyle style = italic ? zog::text::FontStyle::Italic : zog::text::FontStyle::Normal;
  const auto system_choice = [&]() -> std::optional<FontFace> {
    if (const std::optional<zog::text::FaceInfo> info = database_->face_for_char(c, weight, style)) {
      std::optional<FontFace> face = load_face(*info);
      // The suggested face is accepted once it has loaded and proved to have the glyph.
      if (face && face_covers_char(*face, c)) return face;
    }
    return std::nullopt;
  };
  // Where fontconfig ranks the faces, its choice comes first, as the system's other applications draw the
  // character: its sans-serif preference can put a broad face (DejaVu Sans for Arabic and Hebrew) ahead of a
  // script's own. Symbols keep their own list. Ranking every face takes a while, so the face fontconfig gave for
  // one character of a row serves the row's other characters it covers.
  if (!is_symbol(c)) {
    const std::optional<char32_t> row = row_number(c);
    if (row) {
      std::lock_guard lock(fallback_mutex_);
      const auto it = fallback_cache_.find({*row, weight, italic});
      // A row's remembered face may lack some of the row's characters, so coverage is checked
      // before it is reused.
      if (it != fallback_cache_.end() && it->second && face_covers_char(*it->second, c)) result = it->second;
    }
    if (!result) {
      result = system_choice();
      // Failures are not stored for the row, since one rare character without a face says nothing
      // about its neighbours. A success replaces a row face that lacked this character.
      if (result && row) {
        std::lock_guard lock(fallback_mutex_);
        fallback_cache_[{*row, weight, italic}] = result;
      }
    }
  }
  if (!result) {
    for (const std::string& family : fallback_families(c)) {
      // Families are queried one by one so that an installed family without the glyph is passed
      // over and the next is tried.
      const std::vector<zog::text::QueryFamily> single = {family};
      std::optional<FontFace> face = query_face(single, weight, style, nullptr);
      if (face && face_covers_char(*face, c)) {
        result = std::move(face);
        break;
      }
    }
  }
  // Characters none of the listed families has (pictographs) take fontconfig's face all the same.
  if (!result && is_symbol(c)) result = system_choice();
  // An empty result is stored as well, so a character no face has is searched for once per weight
  // and style and not on each layout.
  std::lock_guard lock(fallback_mutex_);
  fallback_cache_[{c, weight, italic}] = result;
  return result;
}

// The pieces are in text order, leave no gaps and cover the whole text in byte offsets; neighbours
// have different faces. Suppose the primary face lacks Hebrew and a fallback has it: in "a שב" the
// letter and space take bytes 0 to 2 with the primary face, and the two Hebrew letters take bytes
// 2 to 6 with the fallback. Empty text gives no pieces.
std::vector<FontRun> SystemTextProvider::split_font_runs(const TextRunRequest& request,
                                                         const FontFace& primary) const {
  const std::uint16_t w = face_choice_weight(request.weight);
  const bool i = request.italic;
  const std::string_view text = request.text;
  std::vector<FontRun> pieces;
  FontFace current = primary;
  std::size_t open_start = 0;
  std::size_t offset = 0;
  bool first = true;
  // Working by grapheme cluster keeps a base character and its combining marks in one face, so the
  // shaper can place them together.
  for (const std::size_t end : morva::base::grapheme_cluster_ends(text)) {
    const std::string_view g = text.substr(offset, end - offset);
    bool all_space = true;
    bool has_symbol = false;
    for_each_char(g, [&](char32_t c) {
      all_space = all_space && morva::base::is_unicode_white_space(c);
      has_symbol = has_symbol || is_symbol(c);
      return true;
    });
    // Falls back to the primary face when nothing visible needs a face or none was found, so each
    // cluster gets some face.
    auto fallback_choice = [&]() -> FontFace {
      if (const std::optional<char32_t> c = first_uncovered_char(primary, g)) {
        if (std::optional<FontFace> face = fallback_face_for_char(*c, w, i)) return std::move(*face);
      }
      return primary;
    };
    FontFace chosen = primary;
    if (all_space) {
      // White space is the primary face's wherever it has it: layout measures the spaces between words with that
      // face, and a fallback face's space can be far wider (a monospace face's, an emoji face's).
      chosen = face_covers_text(primary, g) ? primary : current;
    } else if (face_covers_text(primary, g)) {
      chosen = has_symbol ? fallback_choice() : primary;
    } else if (!first && !current.same_face(primary) && face_covers_text(current, g)) {
      chosen = current;
    } else {
      chosen = fallback_choice();
    }
    if (first) {
      current = std::move(chosen);
      first = false;
    } else if (!chosen.same_face(current)) {
      // The open piece ends where this cluster starts, and the next one opens at the same offset.
      pieces.push_back({current, open_start, offset});
      open_start = offset;
      current = std::move(chosen);
    }
    offset = end;
  }
  if (!first) pieces.push_back({current, open_start, text.size()});
  return pieces;
}

// Resolves, splits and shapes in one place so that measuring and ink bounds see the same glyphs.
// rasterize_run repeats these steps with the same weight, size and axis settings, so a change here
// has to be made there too, or drawn text drifts from its measured width.
template <typename Visit>
void SystemTextProvider::shape_pieces(const TextRunRequest& request, Visit&& visit) const {
  const FontFace primary = resolve_family(request);
  const std::vector<FontRun> pieces = split_font_runs(request, primary);
  // NaN needs its own test because std::clamp would pass it through unchanged.
  const float weight = std::isnan(request.weight) ? 400.0f : std::clamp(request.weight, 100.0f, 900.0f);
  const std::vector<zog::text::VariationSetting> settings = font_variation_settings(weight, request, request.italic);
  const float size = std::max(request.size, 1.0f);
  for (const FontRun& piece : pieces) {
    const std::string_view slice = std::string_view(request.text).substr(piece.start, piece.end - piece.start);
    if (slice.empty()) continue;
    visit(piece, slice, zog::text::shape_text(slice, piece.start, piece.end, piece.face, size, settings));
  }
}

float SystemTextProvider::measure_run(const TextRunRequest& request) const {
  const float size = std::max(request.size, 1.0f);
  float width = 0;
  shape_pieces(request, [&](const FontRun&, std::string_view slice, const zog::text::LayoutRun& run) {
    float piece_width = run.width;
    // A lone arrow or symbol is at least one em wide.
    if (single_symbol_char(slice, request.size).first) piece_width = std::max(piece_width, size);
    width += piece_width;
  });
  if (text_debug_enabled()) {
    for (const char* marker : {"Z-Ordering", "Hit Testing", "Depth Buffer", " System Fonts", " Opacity",
                               " Text Runs", " Inline Block"}) {
      // One matching marker is enough to print the line, and the break keeps a run with several
      // from being printed twice.
      if (request.text.find(marker) == std::string::npos) continue;
      std::fprintf(stderr, "[TEXT] measure_run text=%s size=%g weight=%g width=%g\n", request.text.c_str(),
                   request.size, request.weight, width);
      break;
    }
  }
  return width;
}

// Joins the vertical extents of the glyph boxes across all pieces. A run without any box, such as
// an empty one, gives none, which callers can tell apart from zero-height bounds.
std::optional<RunInkBounds> SystemTextProvider::run_ink_bounds(const TextRunRequest& request) const {
  std::optional<RunInkBounds> bounds;
  shape_pieces(request, [&](const FontRun& piece, std::string_view, const zog::text::LayoutRun& run) {
    const std::vector<std::optional<zog::text::GlyphInkBox>> boxes = piece.face.glyph_ink_boxes(run.glyphs, run.size);
    for (std::size_t g = 0; g < boxes.size(); ++g) {
      if (!boxes[g]) continue;
      // Adds the shaper's vertical offset, so a raised or lowered mark counts where it is drawn.
      const float y = g < run.positions.size() ? run.positions[g].second : 0.0f;
      const float top = boxes[g]->top + y;
      const float bottom = boxes[g]->bottom + y;
      if (!bounds) {
        // The first box sets the bounds instead of widening a zero box, which would pull them to
        // the baseline: a lone box from -8 to -5 must not end at 0.
        bounds = RunInkBounds{top, bottom};
      } else {
        bounds->top = std::min(bounds->top, top);
        bounds->bottom = std::max(bounds->bottom, bottom);
      }
    }
  });
  return bounds;
}

// Lists the metrics of each distinct fallback face once, in order of first use, so the caller can
// make room for glyphs taller than the primary face's. A run drawn wholly in the primary face
// gives an empty list.
std::vector<LineMetrics> SystemTextProvider::fallback_line_metrics(const TextRunRequest& request) const {
  const FontFace primary = resolve_family(request);
  std::vector<FontFace> seen;
  std::vector<LineMetrics> out;
  const std::string_view text = request.text;
  for (const FontRun& piece : split_font_runs(request, primary)) {
    // Symbols the primary face has but takes from a symbol face leave the line as the primary face sets it.
    if (piece.face.same_face(primary) || face_covers_text(primary, text.substr(piece.start, piece.end - piece.start))) {
      continue;
    }
    if (std::ranges::any_of(seen, [&](const FontFace& face) { return face.same_face(piece.face); })) continue;
    // Uses the same minimum size of 1 as shape_pieces, so the metrics belong to the glyphs as
    // shaped.
    const zog::text::ScaledMetrics m = piece.face.scaled_metrics(std::max(request.size, 1.0f));
    out.push_back({m.ascent, m.descent, m.line_gap});
    seen.push_back(piece.face);
  }
  return out;
}

// Other kinds of provider give an empty list, the same answer as a run that needs no fallback.
std::vector<LineMetrics> run_fallback_line_metrics(const TextProvider& provider, const TextRunRequest& request) {
  if (const auto* system = dynamic_cast<const SystemTextProvider*>(&provider)) {
    return system->fallback_line_metrics(request);
  }
  return {};
}

std::optional<RunInkBounds> run_ink_bounds(const TextProvider& provider, const TextRunRequest& request) {
  // Glyph boxes need the faces a run is shaped with, which only the system provider exposes.
  if (const auto* system = dynamic_cast<const SystemTextProvider*>(&provider)) return system->run_ink_bounds(request);
  return std::nullopt;
}

}  // namespace zog::draw
