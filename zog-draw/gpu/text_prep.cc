/*
 * Prepares glyphs for drawing: places their rectangles on atlas pages, groups text runs into
 * batches and reduces masks to 8 bits a channel. Packing sees only sizes, so slots are matched to
 * glyphs by index. pack_glyph_atlas_narrowest repeats pack_glyph_atlas at smaller widths and
 * compares the costs through glyph_page_height.
 */
#include "zog-draw/gpu/text_prep.h"

#include <algorithm>
#include <bit>

namespace zog::draw {

AtlasPacking pack_glyph_atlas(std::span<const std::pair<std::uint32_t, std::uint32_t>> sizes,
                              std::uint32_t atlas_size) {
  AtlasPacking packing;
  packing.width = atlas_size;
  std::uint32_t page = 0;
  std::uint32_t x = 0;
  std::uint32_t row_y = 0;
  std::uint32_t row_height = 0;
  packing.rows_used.push_back(0);
  packing.columns_used.push_back(0);
  for (const auto& [width, height] : sizes) {
    if (width > atlas_size || height > atlas_size) {
      // The unplaced slot keeps slots and sizes in step by index; the cursor does not move.
      packing.slots.push_back({});
      continue;
    }
    // On a 256 page, glyphs of 100 x 20, 100 x 30 and 56 x 10 land at x 0, at x 100 and, as 200 +
    // 56 is not below 256, on a new row at y 30.
    if (!(x + width < atlas_size)) {
      row_y += row_height;
      x = 0;
      row_height = 0;
    }
    // Tested after the wrap, when row_y is final. Earlier pages are not revisited.
    if (row_y + height > atlas_size) {
      ++page;
      x = 0;
      row_y = 0;
      row_height = 0;
      packing.rows_used.push_back(0);
      packing.columns_used.push_back(0);
    }
    packing.slots.push_back({page, x, row_y, true});
    x += width;
    row_height = std::max(row_height, height);
    packing.columns_used[page] = std::max(packing.columns_used[page], x);
    packing.rows_used[page] = std::max(packing.rows_used[page], row_y + height);
  }
  return packing;
}

AtlasPacking pack_glyph_atlas_narrowest(std::span<const std::pair<std::uint32_t, std::uint32_t>> sizes) {
  const auto bytes = [](const AtlasPacking& packing) {
    std::uint64_t total = 0;
    for (const std::uint32_t rows : packing.rows_used) total += std::uint64_t{packing.width} * glyph_page_height(rows);
    return total;
  };
  AtlasPacking best = pack_glyph_atlas(sizes, kGlyphAtlasSize);
  std::uint64_t best_bytes = bytes(best);
  for (std::uint32_t width = kGlyphAtlasSize / 2; width >= 256; width /= 2) {
    // The trial width also caps the page's height, so tall glyphs can end the search too.
    AtlasPacking narrower = pack_glyph_atlas(sizes, width);
    // A glyph wider than the page would be left out.
    const bool all_placed = std::ranges::equal(narrower.slots, best.slots, {}, &AtlasSlot::placed, &AtlasSlot::placed);
    if (!all_placed || narrower.rows_used.size() > best.rows_used.size()) break;
    const std::uint64_t narrower_bytes = bytes(narrower);
    // One 20 x 30 glyph costs 4096 x 64 = 262,144 texels at first, and each halving wins down to
    // 256 x 64 = 16,384.
    if (narrower_bytes >= best_bytes) break;
    best = std::move(narrower);
    best_bytes = narrower_bytes;
  }
  return best;
}

std::uint32_t glyph_page_height(std::uint32_t rows_used) {
  constexpr std::uint32_t kSmallestPage = 64;
  // 0 rows give 64, 65 give 128 and 3000 give 4096.
  return std::min(std::bit_ceil(std::max(rows_used, kSmallestPage)), kGlyphAtlasSize);
}

std::vector<TextBatch> group_text_batches(std::span<const GpuTextRun> runs) {
  std::vector<TextBatch> batches;
  for (const GpuTextRun& run : runs) {
    const auto same = std::ranges::find_if(batches, [&](const TextBatch& batch) {
      // Comparing bits keeps 0.0 and -0.0 apart.
      return std::bit_cast<std::uint32_t>(batch.z) == std::bit_cast<std::uint32_t>(run.z) && batch.clip == run.clip;
    });
    if (same != batches.end()) {
      // Batches point into runs, which must outlive them unmoved.
      same->runs.push_back(&run);
    } else {
      batches.push_back({run.z, run.clip, {&run}});
    }
  }
  return batches;
}

GlyphMask greyscale_mask(const GlyphMask& mask) {
  GlyphMask grey = mask;
  for (std::size_t i = 0; i + 4 <= grey.rgba.size(); i += 4) {
    const auto mean = static_cast<std::uint8_t>((grey.rgba[i] + grey.rgba[i + 1] + grey.rgba[i + 2]) / 3);
    grey.rgba[i] = grey.rgba[i + 1] = grey.rgba[i + 2] = mean;
    grey.rgba[i + 3] = 0;
  }
  return grey;
}

GlyphMask narrow_mask(const GlyphMask& mask, bool greyscale) {
  GlyphMask out;
  out.width = mask.width;
  out.height = mask.height;
  out.rgba.reserve(mask.rgba16.size());
  // Rounds to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
  const auto narrow = [](std::uint32_t c) { return static_cast<std::uint8_t>((c * 255 + 32767) / 65535); };
  for (std::size_t i = 0; i + 4 <= mask.rgba16.size(); i += 4) {
    const std::uint32_t r = mask.rgba16[i];
    const std::uint32_t g = mask.rgba16[i + 1];
    const std::uint32_t b = mask.rgba16[i + 2];
    if (greyscale) {
      // Averaging before narrowing keeps precision: 128, 129, 130 give 1, whereas narrowing first
      // would average 0, 1, 1 down to 0.
      const std::uint8_t mean = narrow((r + g + b) / 3);
      out.rgba.insert(out.rgba.end(), {mean, mean, mean, 0});
    } else {
      out.rgba.insert(out.rgba.end(), {narrow(r), narrow(g), narrow(b), 0});
    }
  }
  return out;
}

}  // namespace zog::draw
