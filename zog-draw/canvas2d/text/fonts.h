// The canvas font context of a page: a copy of the system font database with the page's registered fonts, the
// faces loaded for canvas text, and the byte budget that bounds both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zog-draw/text/svg_font_database.h"
#include "zog-text/fontdb/font_database.h"
#include "zog-text/shaping/font_face.h"

struct hb_buffer_t;

namespace zog::draw::canvas2d {

inline constexpr std::uint64_t kCanvasFontBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kCanvasFontFileBytes = 16ull * 1024 * 1024;
inline constexpr std::size_t kCanvasFaceCache = 128;
inline constexpr std::size_t kFallbackMemo = 4096;

// The coverage of one glyph drawn at one subpixel position: bytes over its pixel box, whose top left pixel lies
// (left, top) pixels from the whole pixel the glyph's origin falls in.
struct GlyphCoverage {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;  // rows of `width` bytes
};

// A glyph at a size, narrowed across by `squeeze` (text fitted to a maximum width), and a subpixel position (in
// quarters of a pixel across; down, glyphs sit on whole pixels).
struct GlyphCoverageKey {
  std::uint32_t face = 0;
  std::uint32_t glyph = 0;
  double size = 0;
  double squeeze = 1;
  std::uint8_t quarter_x = 0;
  std::uint8_t quarter_y = 0;
  friend bool operator==(const GlyphCoverageKey&, const GlyphCoverageKey&) = default;
};
struct GlyphCoverageKeyHash {
  [[nodiscard]] std::size_t operator()(const GlyphCoverageKey& key) const;
};

// One glyph of a shaped segment as the shaper gave it, in the face's units: its id, the cluster (byte offset in the
// segment's text) it came from, its offset and its advance.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::int32_t x_advance = 0;
};
inline constexpr std::size_t kShapedSegmentMemo = 4096;
inline constexpr std::size_t kShapedSegmentMemoBytes = 64;

// The glyph coverage kept: past this many bytes it is dropped and made again as drawn.
inline constexpr std::uint64_t kGlyphCoverageBytes = 8ull * 1024 * 1024;

struct CanvasFonts {
  // The faces (system faces on disk, registered faces in memory) and the five generic family names.
  SvgFontDatabase database;
  // The system database whose file mappings the system faces share.
  std::shared_ptr<const zog::text::FontDatabase> system;
  std::unordered_map<std::uint32_t, zog::text::FontFace> cache;
  // Faces registered here: the first face of a registration carries the data's size, the others 0.
  std::unordered_map<std::uint32_t, std::uint64_t> registered;
  std::uint64_t byte_total = 0;
  // Faces whose data did not build: never loaded again.
  std::unordered_set<std::uint32_t> failed;
  // The database-wide fallback face of a cluster text (none: no face covers it).
  std::unordered_map<std::string, std::optional<std::uint32_t>> fallback_memo;
  // The answers of `query` by the query's text: every text draw asks for its primary face, and the match walks
  // every face. Cleared with the fallback memo when the faces change.
  mutable std::unordered_map<std::string, std::optional<std::uint32_t>> query_memo;
  // The shaper's glyphs of short segments by everything that goes into the shaping (face, direction, script,
  // language, features, text): text drawn call after call repeats its words. A face id is never given to other
  // data, so a face's change needs no clearing.
  std::unordered_map<std::string, std::vector<ShapedGlyph>> shaped_segments;
  // Each primary face's typographic ascender and descender as its OS/2 table gives them (none without one), by
  // face id: read once rather than on every text call.
  std::unordered_map<std::uint32_t, std::optional<std::pair<double, double>>> typographic_extents;
  // Which ASCII characters each face has a glyph for, by face id, as `face_covers_text` answers each alone (0 not
  // yet asked, 1 covered, 2 not): a text's clusters are mostly single ASCII characters, asked about on every call.
  std::unordered_map<std::uint32_t, std::array<std::uint8_t, 128>> ascii_coverage;
  // The buffer every segment is shaped in, reset for each rather than made and freed.
  struct ShapingBufferFree {
    void operator()(hb_buffer_t* buffer) const;
  };
  std::unique_ptr<hb_buffer_t, ShapingBufferFree> shaping_buffer;
  std::uint32_t next_id = 0;
  // The coverage of the glyphs drawn so far, and its size in bytes. Shared: a line being drawn holds its glyphs'
  // coverage while later glyphs of the line may drop the rest.
  std::unordered_map<GlyphCoverageKey, std::shared_ptr<const GlyphCoverage>, GlyphCoverageKeyHash> glyph_coverage;
  std::uint64_t glyph_coverage_bytes = 0;
  // Kept coverage put through a text curve, by the coverage and the curve (one of a few fixed tables): text drawn
  // again in a colour of the same curve adds these bytes as they stand. An entry holds while the coverage it was
  // made from lives (the weak reference also keeps that coverage's address from being given to another); all are
  // dropped once their bytes pass the coverage's own budget.
  struct CurvedCoverage {
    std::weak_ptr<const GlyphCoverage> source;
    std::vector<std::uint8_t> bytes;
  };
  struct CurvedCoverageKeyHash {
    [[nodiscard]] std::size_t operator()(const std::pair<const void*, const void*>& key) const {
      return std::hash<const void*>{}(key.first) ^ (std::hash<const void*>{}(key.second) * 0x9e3779b97f4a7c15ull);
    }
  };
  std::unordered_map<std::pair<const void*, const void*>, CurvedCoverage, CurvedCoverageKeyHash> curved_coverage;
  std::uint64_t curved_coverage_bytes = 0;

  [[nodiscard]] const SvgFontFace* face(std::uint32_t id) const;
  // The best face for the query, as the system database matches.
  [[nodiscard]] std::optional<std::uint32_t> query(const zog::text::FontQuery& query) const;

 private:
  [[nodiscard]] std::optional<std::uint32_t> match(const zog::text::FontQuery& query) const;
};

// The canvas font context: a copy of the SVG font database over `system` (the process's system fonts when null).
[[nodiscard]] std::unique_ptr<CanvasFonts> create_canvas_font_system(
    std::shared_ptr<const zog::text::FontDatabase> system = nullptr);

// Registers a plain font file under (family, weight, italic), replacing an earlier registration of that key: none
// when registered, else "QuotaExceededError" or "SyntaxError".
[[nodiscard]] std::optional<std::string_view> register_canvas_font(CanvasFonts& fonts, const std::string& family,
                                                                 std::vector<std::uint8_t> bytes, std::uint16_t weight,
                                                                 bool italic);
void unregister_canvas_font(CanvasFonts& fonts, const std::string& family, std::uint16_t weight, bool italic);

// The face, loaded into the cache on first use; none when the cache is full, the budget spent, the file unreadable
// or the data not a font.
[[nodiscard]] std::optional<zog::text::FontFace> load_canvas_face(CanvasFonts& fonts, std::uint32_t id);

// Every character other than white space, U+200C, U+200D, U+FE0E and U+FE0F has a glyph.
[[nodiscard]] bool face_covers_text(const zog::text::FontFace& face, std::string_view text);
// The same for one ASCII character, answered from the face's kept answers (its `ascii_coverage` entry) once asked.
[[nodiscard]] bool face_covers_ascii(std::array<std::uint8_t, 128>& kept, const zog::text::FontFace& face, char c);

// The first face of the database, in order, whose data covers the text, read without building a face.
[[nodiscard]] std::optional<std::uint32_t> fallback_face(CanvasFonts& fonts, const std::string& text);

}  // namespace zog::draw::canvas2d
