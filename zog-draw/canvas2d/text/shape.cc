/*
 * Turns a string and a canvas text style into one outline path or a list of placed glyphs,
 * together with the text's metrics. `rasterize_canvas_text` checks the limits, picks a primary
 * face and hands the line to a `TextShaper`, which splits it into bidi runs, then into segments of
 * one face and script, and shapes those with HarfBuzz while a pen moves rightward. Positions are
 * first relative to the line's left end on the alphabetic baseline, y downward, and are shifted to
 * the anchor afterwards. Shaped segments, font extents, ASCII coverage and one shaping buffer live
 * in the `CanvasFonts` passed in, so two calls must not use the same one at once. The glyph
 * outline functions turn a placed glyph into curves on their own.
 */
#include "zog-draw/canvas2d/text/shape.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "morva-base/segment.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-base/wtf8.h"
#include "zog-draw/canvas2d/geometry.h"

namespace zog::draw::canvas2d {
namespace {

using zog::text::FontFace;
using zog::text::FontStyle;
using zog::text::GenericFontFamily;
using zog::text::QueryFamily;

// Failures travel as DOMException names. They are views of string literals, so a caller may hold
// one after the text and style are gone.
constexpr std::string_view kQuota = "QuotaExceededError";
constexpr std::string_view kInvalidState = "InvalidStateError";
constexpr std::string_view kSyntax = "SyntaxError";

// Halves go away from zero (2.5 to 3, -2.5 to -3), not to the even neighbour.
double round_half_away(double v) { return std::round(v); }

// Generic names match in any letter case; any other name is passed on with its own spelling, not
// the lowercased one.
QueryFamily query_family(const std::string& name) {
  const std::string lower = morva::base::ascii_lowercase(name);
  if (lower == "serif") return GenericFontFamily::Serif;
  if (lower == "sans-serif" || lower == "system-ui") return GenericFontFamily::SansSerif;
  if (lower == "monospace") return GenericFontFamily::Monospace;
  if (lower == "cursive") return GenericFontFamily::Cursive;
  if (lower == "fantasy") return GenericFontFamily::Fantasy;
  return name;
}

// The database's stretch, a percentage, of a width step.
float stretch_percent(std::uint8_t step) {
  // Steps run from 1 to 9 and are clamped before indexing, so 0 reads the first entry (50) and 12
  // the last (200); step 5 is the normal width, 100.
  static constexpr float kPercent[9] = {50, 62.5f, 75, 87.5f, 100, 112.5f, 125, 150, 200};
  return kPercent[std::clamp<int>(step, 1, 9) - 1];
}

// A BCP 47 shape: letters first, then subtags of letters and digits, each 1 to 8 long.
bool valid_language_tag(std::string_view tag) {
  if (tag.empty()) return false;
  std::size_t start = 0;
  bool first = true;
  // The bound is `<=` so that a trailing hyphen is caught: for "en-" the second round starts at 3,
  // the tag's size, finds an empty part and rejects the tag. With `<` the loop would end there and
  // accept it.
  while (start <= tag.size()) {
    // `find` gives npos for the last subtag, which the minimum turns into the tag's end.
    const std::size_t end = std::min(tag.find('-', start), tag.size());
    const std::string_view part = tag.substr(start, end - start);
    if (part.empty() || part.size() > 8) return false;
    for (char c : part) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!(letter || (!first && c >= '0' && c <= '9'))) return false;
    }
    first = false;
    if (end == tag.size()) break;
    start = end + 1;
  }
  return true;
}

bool has_lowercase(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const morva::base::Utf8Char ch = morva::base::decode_utf8_at(text, i);
    i += ch.length;
    const char32_t c = ch.code_point;
    // U+00AA is the first character past ASCII with the Lowercase property, so anything between
    // 'z' and it skips the ICU lookup.
    if ((c >= U'a' && c <= U'z') || (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE))) {
      return true;
    }
  }
  return false;
}

std::string to_upper(std::string_view text) {
  const std::u16string source = morva::base::utf16_from_wtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  // Full case mapping can lengthen the text (ß becomes SS), at most threefold.
  std::u16string upper(source.size() * 3 + 4, u'\0');
  // The empty locale asks for the root case mapping, so the result doesn't depend on the machine's
  // locale or on the style's language.
  const int32_t length = u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                                      reinterpret_cast<const UChar*>(source.data()),
                                      static_cast<int32_t>(source.size()), "", &status);
  // Text that can't be mapped stays as it was: the segment is then drawn small but not
  // capitalised, rather than failing the line.
  if (U_FAILURE(status)) return std::string(text);
  upper.resize(static_cast<std::size_t>(length));
  return morva::base::wtf8_from_utf16(upper);
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  // A code point past U+FFFF becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600; its top
  // bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// Reads four characters without checking the length, so a tag must have at least four.
hb_tag_t tag_of(std::string_view t) { return HB_TAG(t[0], t[1], t[2], t[3]); }

// Looks through the feature lists of both layout tables, whatever script or language a feature is
// listed under. A feature found here may therefore still not apply to a given piece of text.
bool face_has_feature(const FontFace& face, hb_tag_t feature) {
  hb_face_t* hb_face = hb_font_get_face(face.hb_font());
  for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    // The first call passes no array and only returns the total; the second takes `count` as the
    // room available and fills that many tags.
    unsigned count = hb_ot_layout_table_get_feature_tags(hb_face, table, 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(count);
    hb_ot_layout_table_get_feature_tags(hb_face, table, 0, &count, tags.data());
    if (std::ranges::find(tags, feature) != tags.end()) return true;
  }
  return false;
}

hb_script_t guess_script(std::string_view text) {
  // A one-byte cluster's script is asked for once: text runs meet the same letters over and over.
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
    static const std::array<hb_script_t, 128> kAscii = [] {
      std::array<hb_script_t, 128> scripts{};
      for (std::size_t c = 0; c < scripts.size(); ++c) {
        const char one = static_cast<char>(c);
        hb_buffer_t* buffer = hb_buffer_create();
        // The length is given as 1, so the zero byte is added as a character instead of ending the
        // string.
        hb_buffer_add_utf8(buffer, &one, 1, 0, 1);
        hb_buffer_guess_segment_properties(buffer);
        scripts[c] = hb_buffer_get_script(buffer);
        hb_buffer_destroy(buffer);
      }
      return scripts;
    }();
    return kAscii[static_cast<unsigned char>(text[0])];
  }
  // Longer or non-ASCII clusters get a buffer of their own for the guess. `fonts_.shaping_buffer`
  // is not involved, so guessing can't disturb a segment being shaped.
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  const hb_script_t script = hb_buffer_get_script(buffer);
  hb_buffer_destroy(buffer);
  return script;
}

// One level run of the line in visual order: bytes [start, end) of the text.
struct LevelRun {
  std::size_t start = 0;
  std::size_t end = 0;
  bool rtl = false;
};

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<LevelRun> visual_runs(std::string_view text, bool rtl) {
  // Text of ASCII alone has no right-to-left letters and no embeddings: in a left-to-right paragraph every
  // character resolves to level 0, one run.
  if (!rtl && !text.empty() && is_ascii(text)) return {{0, text.size(), false}};
  // UTF-16 for the bidi algorithm, with each unit's byte offset.
  std::u16string units;
  // Maps each UTF-16 unit back to the byte where its character starts. "aé" gives 0, 1 and then
  // the end, 3; both halves of a surrogate pair get the same offset, so a run's bounds can't fall
  // inside a character.
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < text.size();) {
    const morva::base::Utf8Char ch = morva::base::decode_utf8_at(text, i);
    UChar32 c = static_cast<UChar32>(ch.code_point);
    // A paragraph separator counts as a space for the levels, so the text stays one line.
    if (u_charDirection(c) == U_BLOCK_SEPARATOR) c = 0x20;
    const std::size_t before = units.size();
    append_utf16(units, static_cast<char32_t>(c));
    offsets.insert(offsets.end(), units.size() - before, i);
    i += ch.length;
  }
  // A run that reaches the end looks up one past the last unit, which needs this extra entry.
  offsets.push_back(text.size());
  std::vector<LevelRun> runs;
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status);
  // The bidi object keeps a pointer to `units` instead of copying it, so `units` must stay alive
  // and unchanged until `ubidi_close`. The paragraph level is set from the style's direction, not
  // detected from the text.
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                rtl ? 1 : 0, nullptr, &status);
  const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi, &status) : 0;
  for (int32_t i = 0; i < count && U_SUCCESS(status); ++i) {
    int32_t start = 0, length = 0;
    // Runs come in visual order, but their start and length are logical positions, which is what
    // `offsets` is indexed by.
    const UBiDiDirection direction = ubidi_getVisualRun(bidi, i, &start, &length);
    runs.push_back({offsets[static_cast<std::size_t>(start)], offsets[static_cast<std::size_t>(start + length)],
                    direction == UBIDI_RTL});
  }
  ubidi_close(bidi);
  // If ICU fails before giving a run, the text is still drawn, as one run in the paragraph's
  // direction.
  if (runs.empty()) runs.push_back({0, text.size(), rtl});
  return runs;
}

// A stretch of text shaped in one go. It owns its text because clusters are appended to it and may
// have been put in capitals, so the cluster positions HarfBuzz reports are byte offsets into this
// string, not into the caller's input.
struct TextSegment {
  std::uint32_t face_id = 0;
  hb_script_t script = HB_SCRIPT_LATIN;
  bool synthetic = false;
  std::string text;
};

// Receives glyph outlines as path commands, placed and flipped to y downward.
struct OutlineSink {
  // The receiver's path, not owned; it must outlive the HarfBuzz call that is handed the sink.
  PathCommands* out = nullptr;
  double scale = 1;
  double x = 0;  // pen plus the glyph's x offset
  double y = 0;  // minus the glyph's y offset

  [[nodiscard]] double px(float v) const { return v * scale + x; }
  // Font units grow upward and the canvas downward, hence the subtraction: with scale 0.02 and y
  // 0, a point 700 units above the baseline lands at -14.
  [[nodiscard]] double py(float v) const { return y - v * scale; }
};

// One table of callbacks, built on first use and never freed, serves every outline. The callbacks
// hold nothing themselves: the place and scale of a glyph come through the `OutlineSink` passed as
// `data`.
hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          // A command is its code followed by x, y pairs: 0 moves, 1 draws a line, 2 a quadratic,
          // 3 a cubic and 4 closes. Code that shifts paths later relies on the pairs starting at
          // index 1.
          auto* s = static_cast<OutlineSink*>(data);
          s->out->push_back({0, s->px(x), s->py(y)});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
          auto* s = static_cast<OutlineSink*>(data);
          s->out->push_back({1, s->px(x), s->py(y)});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          auto* s = static_cast<OutlineSink*>(data);
          s->out->push_back({2, s->px(cx), s->py(cy), s->px(x), s->py(y)});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
           float y, void*) {
          auto* s = static_cast<OutlineSink*>(data);
          s->out->push_back({3, s->px(c1x), s->py(c1y), s->px(c2x), s->py(c2y), s->px(x), s->py(y)});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) {
          static_cast<OutlineSink*>(data)->out->push_back({4});
        },
        nullptr, nullptr);
    // Frozen because the same table is shared by all later calls.
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// Distances in pixels at the text's size. `a` and `d` come from the face's own ascent and descent,
// while the em pair divides the size between above and below the baseline and adds up to it,
// barring rounding of doubles.
struct VerticalMetrics {
  double a = 0;  // |ascent| at the size
  double d = 0;  // |descent| at the size
  double em_ascent = 0;
  double em_descent = 0;
};

// The OS/2 table's typographic ascender and descender (design units, both as distances from the baseline), or
// none when the face has no such table or they span nothing.
std::optional<std::pair<double, double>> typographic_extent(const FontFace& face) {
  constexpr unsigned kAscenderAt = 68;  // sTypoAscender, then sTypoDescender, big-endian 16-bit
  hb_blob_t* blob = hb_face_reference_table(hb_font_get_face(face.hb_font()), HB_TAG('O', 'S', '/', '2'));
  unsigned length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob, &length));
  std::optional<std::pair<double, double>> extent;
  // Both values must lie within the table: the descender ends at byte 72. A face without the table
  // yields an empty blob and fails this test.
  if (bytes != nullptr && length >= kAscenderAt + 4) {
    // The cast to 16 bits restores the sign: bytes FF 38 read as -200, which the absolute value
    // turns into a distance of 200.
    auto signed16 = [&](unsigned at) { return static_cast<std::int16_t>((bytes[at] << 8) | bytes[at + 1]); };
    const double ascender = std::abs(static_cast<double>(signed16(kAscenderAt)));
    const double descender = std::abs(static_cast<double>(signed16(kAscenderAt + 2)));
    if (ascender + descender > 0) extent = std::pair{ascender, descender};
  }
  // `bytes` points into the blob, so it is released only once both values have been read.
  hb_blob_destroy(blob);
  return extent;
}

VerticalMetrics vertical_metrics(CanvasFonts& fonts, std::uint32_t id, const FontFace& face, double size) {
  // A face that reports no units per em is measured unscaled, which avoids a division by zero.
  const double scale = face.units_per_em() == 0 ? 1.0 : size / face.units_per_em();
  VerticalMetrics m;
  m.a = std::abs(face.ascent() * scale);
  m.d = std::abs(face.descent() * scale);
  // A missing extent is stored too, as an empty optional, so a face without the table is examined
  // once and not for every line.
  auto kept = fonts.typographic_extents.find(id);
  if (kept == fonts.typographic_extents.end()) kept = fonts.typographic_extents.emplace(id, typographic_extent(face)).first;
  // The em box is the font's typographic extent stretched to the em, its top on a whole pixel so that "top",
  // "middle" and "bottom" text sits on the pixel grid as "alphabetic" text does.
  const auto [up, down] = kept->second.value_or(std::pair{m.a, m.d});
  // Only the ratio of `up` to `down` counts, which is why design units and the pixel fallback can
  // both be used. For 750 and 250 at size 15 the top is 11.25, rounded to 11, and the descent
  // takes the remaining 4.
  m.em_ascent = up + down == 0 ? 0 : std::round(up / (up + down) * size);
  m.em_descent = size - m.em_ascent;
  return m;
}

// Features for one segment, applied over its whole length. They are also part of the memo key, so
// whatever is added here separates the kept shapes by itself.
std::vector<hb_feature_t> shaping_features(const TextStyle& style, bool synthetic) {
  std::vector<hb_feature_t> features;
  auto add = [&](std::string_view tag, std::uint32_t value) {
    features.push_back({tag_of(tag), value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  };
  if (style.kerning == "none") add("kern", 0);
  // A ligature puts several letters in one cluster, and letter spacing is added once per cluster:
  // "fi" as a ligature would get one gap instead of two. So ligatures are turned off when there is
  // spacing.
  if (style.letter != 0) {
    add("liga", 0);
    add("clig", 0);
  }
  // Synthetic text is already in capitals and will be drawn smaller; asking for the face's caps
  // features as well could change it twice.
  if (!synthetic) {
    for (std::string_view tag : canvas_caps_features(style.caps)) add(tag, 1);
  }
  if (style.rendering == "optimizeSpeed" && style.kerning == "auto") add("kern", 0);
  return features;
}

// Lays out one line. The pen starts at 0 and is carried through all runs and segments, so a new
// line needs a new shaper. The fonts, the style and the glyph list are held by reference or
// pointer and must outlive it.
class TextShaper {
 public:
  TextShaper(CanvasFonts& fonts, const TextStyle& style, std::uint32_t primary_id, FontFace primary,
             std::vector<PlacedGlyph>* glyphs)
      : fonts_(fonts),
        style_(style),
        primary_id_(primary_id),
        primary_(std::move(primary)),
        glyphs_(glyphs),
        synthetic_caps_(style.caps == "small-caps" || style.caps == "all-small-caps" ||
                        style.caps == "petite-caps" || style.caps == "all-petite-caps") {}

  // Lays the whole line out into `path`, or into the placed glyphs when the shaper was given them; the error
  // name on failure.
  [[nodiscard]] std::optional<std::string_view> lay_out(std::string_view text, PathCommands& path) {
    // On an error the path or glyph list may already hold the glyphs laid out before it, so the
    // caller must drop the result.
    for (const LevelRun& run : visual_runs(text, style_.direction == "rtl")) {
      std::vector<TextSegment> segments;
      if (auto failed = segment_run(text.substr(run.start, run.end - run.start), segments)) return failed;
      // Segments are collected in reading order, but the pen moves left to right, so a
      // right-to-left run has to place its last segment first. Within a segment HarfBuzz already
      // returns the glyphs in visual order.
      if (run.rtl) std::ranges::reverse(segments);
      for (const TextSegment& segment : segments) {
        if (auto failed = shape_segment(segment, run.rtl, path)) return failed;
      }
    }
    return std::nullopt;
  }

  [[nodiscard]] double pen() const { return pen_; }

 private:
  // Chooses the face of each grapheme cluster and joins clusters into segments.
  [[nodiscard]] std::optional<std::string_view> segment_run(std::string_view run, std::vector<TextSegment>& segments) {
    hb_script_t previous = HB_SCRIPT_LATIN;
    std::size_t start = 0;
    // Each ASCII character is a cluster of its own but for CR LF.
    const bool ascii = is_ascii(run) && run.find('\r') == std::string_view::npos;
    std::vector<std::size_t> ends;
    if (!ascii) ends = morva::base::grapheme_cluster_ends(run);
    const std::size_t clusters = ascii ? run.size() : ends.size();
    for (std::size_t k = 0; k < clusters; ++k) {
      const std::size_t end = ascii ? k + 1 : ends[k];
      const std::string_view cluster = run.substr(start, end - start);
      start = end;
      std::optional<std::uint32_t> face_id = choose_face(cluster);
      if (!face_id) return kInvalidState;
      std::optional<FontFace> other;
      if (*face_id != primary_id_) {
        other = load_canvas_face(fonts_, *face_id);
        if (!other) return kInvalidState;
      }
      const FontFace& face = other ? *other : primary_;
      const bool synthetic = needs_synthetic_caps(face, cluster);
      hb_script_t script = guess_script(cluster);
      if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED) script = previous;
      previous = script;
      // Capitals are made per cluster, so one word can mix sizes. With small-caps at size 20 and a
      // face lacking the feature, "Ab" becomes "A" at 20 and "B" at 16, in two segments.
      const std::string upper = synthetic ? to_upper(cluster) : std::string();
      const std::string_view text = synthetic ? std::string_view(upper) : cluster;
      // Kerning and ligatures work only within one shaping call, so neighbouring clusters are
      // joined whenever they can share one. A different face, script or size needs a separate
      // call.
      if (!segments.empty() && segments.back().face_id == *face_id && segments.back().script == script &&
          segments.back().synthetic == synthetic) {
        segments.back().text += text;
      } else {
        segments.push_back({*face_id, script, synthetic, std::string(text)});
      }
    }
    return std::nullopt;
  }

  // The primary face when it covers the cluster, then each listed family, then the first face of the database
  // that covers it, else the primary face.
  std::optional<std::uint32_t> choose_face(std::string_view cluster) {
    const bool primary_covers = cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80
                                    ? face_covers_ascii(primary_ascii(), primary_, cluster[0])
                                    : face_covers_text(primary_, cluster);
    // The style's whole family list is tried only for clusters the primary face can't draw, so a
    // change of face happens in mid-line and just where needed.
    if (primary_covers) return primary_id_;
    const float stretch = stretch_percent(canvas_font_stretch(style_.stretch));
    for (const std::string& family : style_.families) {
      const std::vector<QueryFamily> one = {family};
      const std::optional<std::uint32_t> id = fonts_.query({one, style_.weight, stretch, FontStyle::Normal});
      if (!id) continue;
      const std::optional<FontFace> face = load_canvas_face(fonts_, *id);
      if (face && face_covers_text(*face, cluster)) return id;
    }
    if (const std::optional<std::uint32_t> id = fallback_face(fonts_, std::string(cluster))) return id;
    return primary_id_;
  }

  // The primary face's kept ASCII answers, found once a line (a map's entries stay where they are).
  std::array<std::uint8_t, 128>& primary_ascii() {
    if (primary_ascii_ == nullptr) primary_ascii_ = &fonts_.ascii_coverage.try_emplace(primary_id_).first->second;
    return *primary_ascii_;
  }

  [[nodiscard]] bool needs_synthetic_caps(const FontFace& face, std::string_view cluster) const {
    if (!synthetic_caps_) return false;
    const std::string& caps = style_.caps;
    const std::vector<std::string_view> tags = canvas_caps_features(caps);
    // One missing feature is enough: for all-small-caps a face with "smcp" but not "c2sc" is
    // treated as lacking, so large and small letters are made the same way.
    const bool lacks = std::ranges::any_of(tags, [&](std::string_view t) { return !face_has_feature(face, tag_of(t)); });
    if (!lacks) return false;
    // The "all-" settings shrink capitals, digits and signs too; the others change only clusters
    // that have a lowercase letter.
    return caps.starts_with("all-") || has_lowercase(cluster);
  }

  [[nodiscard]] std::optional<std::string_view> shape_segment(const TextSegment& segment, bool rtl, PathCommands& path) {
    // The primary face is the one loaded for the line; another is loaded (from the cache once used) here.
    const std::optional<FontFace> other =
        segment.face_id == primary_id_ ? std::nullopt : load_canvas_face(fonts_, segment.face_id);
    if (segment.face_id != primary_id_ && !other) return kInvalidState;
    hb_font_t* font = (other ? *other : primary_).hb_font();
    if (hb_face_get_glyph_count(hb_font_get_face(font)) == 0) return kSyntax;
    const std::string& text = segment.text;
    // A reference into the memo or to `unkept_`, good until the next call of `shaped_glyphs`,
    // which may clear or replace what it refers to.
    const std::vector<ShapedGlyph>& shaped = shaped_glyphs(font, segment, rtl);
    int x_scale = 0, y_scale = 0;
    hb_font_get_scale(font, &x_scale, &y_scale);
    const double size = segment.synthetic ? 0.8 * style_.size : style_.size;
    // Shaped values are in the font's own scale and become pixels here: at scale 1000 and size 20,
    // an advance of 500 moves the pen 10. A zero scale collapses the glyphs instead of dividing by
    // zero.
    const double s = x_scale == 0 ? 0 : size / x_scale;
    const std::size_t count = shaped.size();
    // A line's first segment is most often its only one.
    if (glyphs_ != nullptr && glyphs_->empty()) glyphs_->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const ShapedGlyph& g = shaped[i];
      // The offset moves this glyph alone, not the pen, and its y is negated because the font's y
      // points up.
      const double gx = pen_ + g.x_offset * s, gy = -(g.y_offset * s);
      if (glyphs_ != nullptr) {
        // The glyph keeps the size it was laid out at, 0.8 of the style's for synthetic capitals,
        // so that it can be outlined later without the segment.
        glyphs_->push_back({segment.face_id, g.glyph, size, gx, gy});
      } else {
        OutlineSink sink{&path, s, gx, gy};
        hb_font_get_glyph_shape(font, g.glyph, outline_funcs(), &sink);
      }
      pen_ += g.x_advance * s;
      // Spacing follows the last glyph of a cluster, so a letter and a mark drawn as two glyphs of
      // one cluster stay together. The line's last cluster gets it too, and the reported width
      // includes it.
      if (i + 1 == count || shaped[i + 1].cluster != g.cluster) {
        pen_ += style_.letter;
        // Word spacing goes to clusters that begin with U+0020; a no-break space gets none. Tabs
        // and line breaks count because they were made spaces before layout.
        if (g.cluster < text.size() && text[g.cluster] == ' ') pen_ += style_.word;
      }
      // Checked after each glyph, so a path can pass the limit by one glyph's outline at most
      // before the line is refused.
      if (path.size() > kMaxTextCommands || (glyphs_ != nullptr && glyphs_->size() > kMaxTextCommands)) {
        return kQuota;
      }
    }
    return std::nullopt;
  }

  // The shaper's glyphs of the segment: a short segment's from the memo once shaped, the rest shaped each time.
  const std::vector<ShapedGlyph>& shaped_glyphs(hb_font_t* font, const TextSegment& segment, bool rtl) {
    const std::string& text = segment.text;
    const bool language = valid_language_tag(style_.lang);
    const std::vector<hb_feature_t> features = shaping_features(style_, segment.synthetic);
    std::string key;
    // The limit on both lengths keeps the keys short, and long text, which is less likely to come
    // back, out of the memo.
    const bool kept = text.size() <= kShapedSegmentMemoBytes && style_.lang.size() <= kShapedSegmentMemoBytes;
    if (kept) {
      // Fixed-width fields first, the language and its length, then the text: no two inputs share a key.
      const auto put = [&key](std::uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
      key.reserve(32 + features.size() * 16 + style_.lang.size() + text.size());
      // The size is left out on purpose: glyphs are kept in the font's scale, and one entry serves
      // every size. Anything new that affects shaping has to go into the key, or text would get
      // another setting's glyphs.
      put(segment.face_id);
      put(rtl ? 1 : 0);
      put(static_cast<std::uint32_t>(segment.script));
      put(static_cast<std::uint32_t>(features.size()));
      for (const hb_feature_t& f : features) {
        put(f.tag);
        put(f.value);
        put(f.start);
        put(f.end);
      }
      // The marker stands for a tag that isn't valid and so isn't given to HarfBuzz; all such tags
      // share one entry.
      put(language ? static_cast<std::uint32_t>(style_.lang.size()) : 0xffffffffu);
      if (language) key += style_.lang;
      key += text;
      if (const auto found = fonts_.shaped_segments.find(key); found != fonts_.shaped_segments.end()) {
        return found->second;
      }
    }
    if (!fonts_.shaping_buffer) fonts_.shaping_buffer.reset(hb_buffer_create());
    hb_buffer_t* buffer = fonts_.shaping_buffer.get();
    // The buffer is reused from segment to segment; without the reset it would keep the last one's
    // text and its language, which is set below only for a valid tag.
    hb_buffer_reset(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, segment.script);
    if (language) {
      hb_buffer_set_language(buffer, hb_language_from_string(style_.lang.data(), static_cast<int>(style_.lang.size())));
    }
    hb_shape(font, buffer, features.data(), static_cast<unsigned>(features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ShapedGlyph> glyphs(count);
    for (unsigned i = 0; i < count; ++i) {
      glyphs[i] = {infos[i].codepoint, infos[i].cluster, positions[i].x_offset, positions[i].y_offset,
                   positions[i].x_advance};
    }
    if (!kept) {
      unkept_ = std::move(glyphs);
      return unkept_;
    }
    // When full, the memo is emptied whole rather than entry by entry. This comes before the
    // insertion, so the returned reference isn't affected.
    if (fonts_.shaped_segments.size() >= kShapedSegmentMemo) fonts_.shaped_segments.clear();
    return fonts_.shaped_segments.emplace(std::move(key), std::move(glyphs)).first->second;
  }

  CanvasFonts& fonts_;
  const TextStyle& style_;
  std::uint32_t primary_id_;
  FontFace primary_;
  std::vector<PlacedGlyph>* glyphs_;
  // The caps setting is one whose features a face may lack, to be made with smaller capitals.
  bool synthetic_caps_;
  std::array<std::uint8_t, 128>* primary_ascii_ = nullptr;
  double pen_ = 0;
  // The glyphs of the last segment too long for the memo.
  std::vector<ShapedGlyph> unkept_;
};

}  // namespace

// Gives the step that `stretch_percent` turns into a percentage; an unknown keyword counts as
// normal, 5.
std::uint8_t canvas_font_stretch(std::string_view k) {
  if (k == "ultra-condensed") return 1;
  if (k == "extra-condensed") return 2;
  if (k == "condensed") return 3;
  if (k == "semi-condensed") return 4;
  if (k == "semi-expanded") return 6;
  if (k == "expanded") return 7;
  if (k == "extra-expanded") return 8;
  if (k == "ultra-expanded") return 9;
  return 5;
}

// Each tag is four characters long, as `tag_of` needs, and views a literal. Keywords without
// features give an empty list, so nothing is requested from the face.
std::vector<std::string_view> canvas_caps_features(std::string_view k) {
  if (k == "small-caps") return {"smcp"};
  if (k == "all-small-caps") return {"smcp", "c2sc"};
  if (k == "petite-caps") return {"pcap"};
  if (k == "all-petite-caps") return {"pcap", "c2pc"};
  if (k == "unicase") return {"unic"};
  if (k == "titling-caps") return {"titl"};
  return {};
}

// The unhinted outline, placed at the glyph's own x and y. A face that doesn't load gives an empty
// path, which looks the same as a glyph without ink, such as a space.
PathCommands glyph_outline(CanvasFonts& fonts, const PlacedGlyph& glyph) {
  PathCommands path;
  const std::optional<FontFace> face = load_canvas_face(fonts, glyph.face);
  if (!face) return path;
  hb_font_t* font = face->hb_font();
  int x_scale = 0, y_scale = 0;
  hb_font_get_scale(font, &x_scale, &y_scale);
  OutlineSink sink{&path, x_scale == 0 ? 0 : glyph.size / x_scale, glyph.x, glyph.y};
  hb_font_get_glyph_shape(font, glyph.glyph, outline_funcs(), &sink);
  return path;
}

PathCommands hinted_glyph_outline(CanvasFonts& fonts, const PlacedGlyph& glyph, double squeeze) {
  const std::optional<FontFace> face = load_canvas_face(fonts, glyph.face);
  if (!face) return {};
  // Hinting fits the outline's rows at the text's size; a squeeze then narrows the fitted outline across, as the
  // browser narrows text to a maximum width (its fillText bytes are a function of the fill of these outlines, 51
  // pixels of 8800 a level or more away, where hinting at the narrowed size leaves 276).
  PathCommands path;
  // Faces with variations are not hinted and take the plain outline below, as does any glyph whose
  // hinted outline comes back empty.
  if (!face->has_variations()) path = face->hinted_outline(glyph.glyph, static_cast<float>(glyph.size));
  // Outlined at 0, 0 because the loop below adds the position to either kind of outline; passing
  // the glyph's own x and y would count them twice.
  if (path.empty()) path = glyph_outline(fonts, {glyph.face, glyph.glyph, glyph.size, 0, 0});
  for (PathCommand& command : path) {
    for (std::size_t i = 1; i + 1 < command.size(); i += 2) {
      // The squeeze works about the glyph's origin and leaves its position alone: at squeeze 0.5
      // and x 30, a point 8 across lands at 34. Whoever narrows a line must narrow the glyph
      // positions as well.
      command[i] = command[i] * squeeze + glyph.x;
      command[i + 1] += glyph.y;
    }
  }
  return path;
}

std::expected<CanvasText, std::string_view> rasterize_canvas_text(CanvasFonts& fonts, std::string_view input,
                                                                const TextStyle& style, TextOutput output) {
  // Non-finite sizes and spacings are refused here, since one of them would spread through the pen
  // to every later position.
  if (input.size() > kMaxTextBytes || style.families.size() > kMaxTextFamilies || !std::isfinite(style.size) ||
      style.size < 0 || style.size > 4096 || !std::isfinite(style.letter) || !std::isfinite(style.word)) {
    return std::unexpected(kQuota);
  }
  // White space made spaces; a text without any (as script sends it) is read where it is.
  std::string_view text = input;
  std::string spaced;
  if (input.find_first_of("\t\n\f\r") != std::string_view::npos) {
    spaced.assign(input);
    for (char& c : spaced) {
      if (c == '\t' || c == '\n' || c == '\f' || c == '\r') c = ' ';
    }
    text = spaced;
  }

  // The primary face.
  std::vector<QueryFamily> families;
  for (const std::string& family : style.families) families.push_back(query_family(family));
  const float stretch = stretch_percent(canvas_font_stretch(style.stretch));
  std::optional<std::uint32_t> primary_id =
      fonts.query({families, style.weight, stretch, style.italic ? FontStyle::Italic : FontStyle::Normal});
  // If none of the style's families gives a face, plain sans-serif at normal weight and width is
  // used, and the style's weight and slant are given up.
  if (!primary_id) {
    const std::vector<QueryFamily> sans = {GenericFontFamily::SansSerif};
    primary_id = fonts.query({sans, 400, 100, FontStyle::Normal});
  }
  if (!primary_id) return std::unexpected(kInvalidState);
  std::optional<FontFace> primary = load_canvas_face(fonts, *primary_id);
  if (!primary) return std::unexpected(kInvalidState);

  const VerticalMetrics v = vertical_metrics(fonts, *primary_id, *primary, style.size);
  CanvasText out;
  double width = 0;
  // Empty text or size 0 has no glyphs and width 0, but still goes on to the metrics, which depend
  // on the primary face.
  if (style.size != 0 && !text.empty()) {
    // The pointer decides the output: with it the glyph list is filled and the path stays empty,
    // without it the other way round.
    TextShaper shaper(fonts, style, *primary_id, *primary, output == TextOutput::Glyphs ? &out.glyphs : nullptr);
    if (const auto failed = shaper.lay_out(text, out.path)) return std::unexpected(*failed);
    width = shaper.pen();
  }

  // From here on `x` is how far the anchor lies from the line's left end. For right-to-left text
  // "start" is the right end; an unknown value, like "left", leaves 0.
  const bool rtl = style.direction == "rtl";
  double x = 0;
  if (style.align == "center") {
    x = width / 2;
  } else if (style.align == "right") {
    x = width;
  } else if (style.align == "start") {
    x = rtl ? width : 0;
  } else if (style.align == "end") {
    x = rtl ? 0 : width;
  }
  const double round_a = round_half_away(v.a), round_d = round_half_away(v.d);
  // How far the text moves down so that the chosen baseline meets the anchor. At size 16 with an
  // em ascent of 12 and descent of 4, "top" gives 12, "middle" 4 and "bottom" -4; "alphabetic" and
  // unknown values give 0.
  double b = 0;
  if (style.baseline == "top") {
    b = v.em_ascent;
  } else if (style.baseline == "hanging") {
    b = 0.8 * round_a;
  } else if (style.baseline == "middle") {
    b = (v.em_ascent - v.em_descent) / 2;
  } else if (style.baseline == "ideographic") {
    b = -round_d;
  } else if (style.baseline == "bottom") {
    b = -v.em_descent;
  }
  // Shifts the coordinate pairs from index 1 on; a close command has none and is passed over.
  for (PathCommand& command : out.path) {
    for (std::size_t i = 1; i + 1 < command.size(); i += 2) {
      command[i] -= x;
      command[i + 1] += b;
    }
  }
  for (PlacedGlyph& glyph : out.glyphs) {
    glyph.x -= x;
    glyph.y += b;
  }

  Metrics& m = out.metrics;
  m.width = width;
  // The ink bounds come from `out.path`, already moved to the anchor, so they are not corrected
  // again. Left and ascent are negated because they count as positive to the left of and above the
  // anchor.
  if (const std::optional<Path> path = build_canvas_path(out.path)) {
    const Bounds bounds = path->tight_bounds();
    if (std::isfinite(bounds.left) && std::isfinite(bounds.top) && std::isfinite(bounds.right) &&
        std::isfinite(bounds.bottom)) {
      m.actual_left = -static_cast<double>(bounds.left);
      m.actual_right = bounds.right;
      m.actual_ascent = -static_cast<double>(bounds.top);
      m.actual_descent = bounds.bottom;
    }
  }
  // The font metrics don't come from the path, so the shift by `b` is applied here, and the chosen
  // baseline measures 0 from itself. In the size 16 example "middle" leaves 8 both above and
  // below, and "top" leaves an em ascent of 0.
  m.font_ascent = round_a - b;
  m.font_descent = round_d + b;
  m.em_ascent = v.em_ascent - b;
  m.em_descent = v.em_descent + b;
  m.hanging_baseline = 0.8 * round_a - b;
  m.alphabetic_baseline = -b;
  m.ideographic_baseline = -round_d - b;
  return out;
}

}  // namespace zog::draw::canvas2d
