// Text preparation for the unified pass: text runs grouped into batches, their glyph masks packed into glyph atlas
// pages, and the quads of each batch on each page. A frame whose glyphs fill more than one 4096 x 4096 atlas gets
// further pages (each uploaded to a texture of its own and drawn in its own draws), so every glyph samples its own
// texels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/paint_color.h"

namespace zog::draw {

inline constexpr std::uint32_t kGlyphAtlasSize = 4096;

// A glyph's coverage or colour as RGBA rows: 8-bit (width * 4 bytes a row), or, when `rgba` is empty, 16-bit
// (width * 4 values a row).
struct GlyphMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint16_t> rgba16;

  [[nodiscard]] bool is_16_bit() const { return rgba.empty() && !rgba16.empty(); }
};

struct GpuGlyph {
  std::shared_ptr<const GlyphMask> mask;
  float x = 0;  // layout pixels
  float y = 0;
  PaintColor color;
};

struct GpuTextRun {
  std::vector<GpuGlyph> glyphs;
  float z = 0;
  ClipEntry clip;
};

struct AtlasSlot {
  std::uint32_t page = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  bool placed = false;  // false for a glyph larger than a whole page
};

struct AtlasPacking {
  std::uint32_t width = kGlyphAtlasSize;   // of every page
  std::vector<AtlasSlot> slots;            // one per glyph, in order
  std::vector<std::uint32_t> rows_used;    // per page: the largest y reached
  std::vector<std::uint32_t> columns_used;  // per page: the largest x reached
};

// Packs glyphs of the given sizes in rows: a glyph stays on the row while x + width is below the atlas size
// (strictly), else starts a new row below the tallest glyph of the last; a glyph that would pass the bottom starts
// a new page.
[[nodiscard]] AtlasPacking pack_glyph_atlas(std::span<const std::pair<std::uint32_t, std::uint32_t>> sizes,
                                            std::uint32_t atlas_size = kGlyphAtlasSize);

// The glyphs packed as pack_glyph_atlas does into pages of the width, a power of two from 256 to the atlas size,
// whose pages hold the fewest bytes (each page's width times its glyph_page_height; the wider on a tie) without
// more pages than the full width needs. A pass fills and uploads its pages whole, so a few lines of text take a
// 256 × 64 page instead of a 4096-wide one sixteen times its size.
[[nodiscard]] AtlasPacking pack_glyph_atlas_narrowest(std::span<const std::pair<std::uint32_t, std::uint32_t>> sizes);

// The height of the texture that holds an atlas page whose glyphs reach `rows_used`: that many rows rounded up to a
// power of two, at least 64 and at most the atlas size. A full 4096 x 4096 page costs 64 MiB to allocate and clear
// on a fresh device, while a page of body text fills a few dozen rows; the rounding lets frames with a little more
// or less text reuse the pooled page.
[[nodiscard]] std::uint32_t glyph_page_height(std::uint32_t rows_used);

// Runs grouped into batches: a run joins the first batch with the same z (bit for bit) and an equal clip.
struct TextBatch {
  float z = 0;
  ClipEntry clip;
  std::vector<const GpuTextRun*> runs;
};
[[nodiscard]] std::vector<TextBatch> group_text_batches(std::span<const GpuTextRun> runs);

// The mask a batch at the z of a translucent solid draws: its three channels averaged, alpha 0.
[[nodiscard]] GlyphMask greyscale_mask(const GlyphMask& mask);

// A 16-bit mask as the 8-bit coverage mask the atlas holds: each channel c becomes (c * 255 + 32767) / 65535 and
// alpha 0; in a greyscale batch the three channels become the rounded mean, ((c1 + c2 + c3) / 3 * 255 + 32767)
// / 65535.
[[nodiscard]] GlyphMask narrow_mask(const GlyphMask& mask, bool greyscale);

}  // namespace zog::draw
