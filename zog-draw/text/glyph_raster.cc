#include "zog-draw/text/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <utility>

#include "morva-base/error.h"
#include "morva-base/locked.h"
#include "morva-base/utf8.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-draw/text/text_run_cache.h"
#include "zog-text/shaping/shape.h"

namespace zog::draw {
namespace {

// FreeType faces opened from the provider's font bytes, one per (file, index) in use, kept for the process. The
// library and its faces are not safe for concurrent use, so every rasterisation holds the table's lock. A face
// FreeType refuses is remembered as null so a damaged font is not reopened for every run.
struct FaceTable {
  FT_Library library = nullptr;
  std::map<std::pair<const zog::text::FontData*, std::uint32_t>,
           std::pair<std::shared_ptr<const zog::text::FontData>, FT_Face>>
      faces;

  FaceTable() {
    if (FT_Init_FreeType(&library) != 0) morva::base::invariant_failed("FreeType could not be initialised");
  }

  FT_Face face_for(const zog::text::FontFace& font) {
    const std::shared_ptr<const zog::text::FontData>& data = font.data();
    const auto key = std::make_pair(data.get(), font.face_index());
    if (const auto it = faces.find(key); it != faces.end()) return it->second.second;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data->data(), static_cast<FT_Long>(data->size()),
                           static_cast<FT_Long>(font.face_index()), &face) != 0) {
      face = nullptr;
    }
    faces.emplace(key, std::make_pair(data, face));
    return face;
  }
};

morva::base::Locked<FaceTable>& face_table() {
  static auto* table = new morva::base::Locked<FaceTable>();
  return *table;
}

// Sets the axes the run names to their values clamped to each axis's range (FreeType normalises them and
// applies the face's axis-variation maps); other axes keep their defaults, a face without axes gets none.
void apply_variations(FT_Library library, FT_Face face, std::span<const zog::text::VariationSetting> settings) {
  if (!FT_HAS_MULTIPLE_MASTERS(face)) return;
  FT_MM_Var* axes = nullptr;
  if (FT_Get_MM_Var(face, &axes) != 0) return;
  const FT_UInt count = std::min<FT_UInt>(axes->num_axis, 32);
  std::vector<FT_Fixed> coords(count);
  for (FT_UInt i = 0; i < count; ++i) {
    const FT_Var_Axis& axis = axes->axis[i];
    coords[i] = axis.def;
    for (const zog::text::VariationSetting& setting : settings) {
      if (FT_MAKE_TAG(setting.tag[0], setting.tag[1], setting.tag[2], setting.tag[3]) != axis.tag) continue;
      const auto value = static_cast<FT_Fixed>(std::lround(double{setting.value} * 65536.0));
      coords[i] = std::clamp(value, axis.minimum, axis.maximum);
    }
  }
  (void)FT_Set_Var_Design_Coordinates(face, count, coords.data());
  (void)FT_Done_MM_Var(library, axes);
}

bool set_size(FT_Face face, float em) {
  if (FT_IS_SCALABLE(face)) {
    // At 72 dots per inch a size in points is a size in pixels.
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0f)), 72, 72) == 0;
  }
  // A bitmap-only face (colour emoji): the strike nearest the size.
  if (face->num_fixed_sizes <= 0) return false;
  int best = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i) {
    if (std::abs(face->available_sizes[i].y_ppem / 64.0f - em) <
        std::abs(face->available_sizes[best].y_ppem / 64.0f - em)) {
      best = i;
    }
  }
  return FT_Select_Size(face, best) == 0;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); }

}  // namespace

void with_sized_face(const zog::text::FontFace& font, float em, std::span<const zog::text::VariationSetting> settings,
                     const std::function<void(FT_FaceRec_*)>& use) {
  auto table = face_table().lock();
  FT_Face face = table->face_for(font);
  if (face != nullptr) {
    apply_variations(table->library, face, settings);
    if (!set_size(face, std::max(em, 1.0f))) face = nullptr;
  }
  use(face);
}

namespace {

// A rendered FreeType bitmap as a glyph image placed `left` and `top` from the pen; none for an empty bitmap or
// a pixel mode the renderer does not take.
std::optional<GlyphImage> image_from_bitmap(const FT_Bitmap& source, FT_Int left, FT_Int top) {
  if (source.width == 0 || source.rows == 0) return std::nullopt;
  GlyphImage image;
  image.left = left;
  image.top = top;
  image.width = source.width;
  image.height = source.rows;
  const std::size_t pixels = std::size_t{source.width} * source.rows;
  switch (source.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      image.content = GlyphImage::Content::Mask;
      image.data.resize(pixels);
      for (unsigned row = 0; row < source.rows; ++row) {
        std::copy_n(source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch, source.width,
                    image.data.data() + std::size_t{row} * source.width);
      }
      return image;
    case FT_PIXEL_MODE_MONO:
      image.content = GlyphImage::Content::Mask;
      image.data.resize(pixels);
      for (unsigned row = 0; row < source.rows; ++row) {
        const unsigned char* line = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
        for (unsigned x = 0; x < source.width; ++x) {
          image.data[std::size_t{row} * source.width + x] = (line[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
        }
      }
      return image;
    case FT_PIXEL_MODE_BGRA:
      // Premultiplied BGRA, as colour bitmaps come; the renderer takes RGBA.
      image.content = GlyphImage::Content::Color;
      image.data.resize(pixels * 4);
      for (unsigned row = 0; row < source.rows; ++row) {
        const unsigned char* line = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
        for (unsigned x = 0; x < source.width; ++x) {
          std::uint8_t* out = image.data.data() + (std::size_t{row} * source.width + x) * 4;
          out[0] = line[x * 4 + 2];
          out[1] = line[x * 4 + 1];
          out[2] = line[x * 4 + 0];
          out[3] = line[x * 4 + 3];
        }
      }
      return image;
    default:
      return std::nullopt;
  }
}

// A strike's bitmap brought to `em` pixels: each pixel of the result averages the part of the strike it covers
// (premultiplied colour averages without fringes). Placement scales with it.
GlyphImage scaled_bitmap(const GlyphImage& image, float factor) {
  const auto scaled_extent = [&](std::uint32_t n) {
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(std::lround(static_cast<float>(n) * factor)), 1);
  };
  GlyphImage out;
  out.content = image.content;
  out.width = scaled_extent(image.width);
  out.height = scaled_extent(image.height);
  out.left = static_cast<std::int32_t>(std::lround(static_cast<float>(image.left) * factor));
  out.top = static_cast<std::int32_t>(std::lround(static_cast<float>(image.top) * factor));
  const std::size_t channels = image.content == GlyphImage::Content::Mask ? 1 : 4;
  out.data.assign(std::size_t{out.width} * out.height * channels, 0);
  const float sx = static_cast<float>(image.width) / static_cast<float>(out.width);
  const float sy = static_cast<float>(image.height) / static_cast<float>(out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    const auto y0 = static_cast<std::uint32_t>(static_cast<float>(y) * sy);
    const auto y1 = std::max(std::min(static_cast<std::uint32_t>(static_cast<float>(y + 1) * sy), image.height), y0 + 1);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const auto x0 = static_cast<std::uint32_t>(static_cast<float>(x) * sx);
      const auto x1 = std::max(std::min(static_cast<std::uint32_t>(static_cast<float>(x + 1) * sx), image.width), x0 + 1);
      for (std::size_t c = 0; c < channels; ++c) {
        std::uint32_t sum = 0;
        for (std::uint32_t v = y0; v < y1; ++v) {
          for (std::uint32_t u = x0; u < x1; ++u) sum += image.data[(std::size_t{v} * image.width + u) * channels + c];
        }
        const std::uint32_t count = (y1 - y0) * (x1 - x0);
        out.data[(std::size_t{y} * out.width + x) * channels + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

}  // namespace

std::optional<GlyphImage> render_glyph_image(FT_Face face, std::uint32_t glyph, float embolden, bool color,
                                             float shift_x, float em) {
  if (face == nullptr) return std::nullopt;
  // Text faces: the outline first, embedded or colour bitmaps only for a glyph without one. Colour faces: their
  // colour layers or bitmaps first. Outlines get FreeType's light hinting, which fits them to the pixel grid
  // vertically only (the desktop's "slight" hint style): baselines, x-heights and cap heights land on whole rows
  // while widths and horizontal positions stay as designed, so a glyph can still be shifted by a part of a pixel.
  const bool loaded = color ? FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_COLOR) == 0
                            : FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 ||
                                  FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_COLOR) == 0;
  if (!loaded) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (slot->outline.n_points == 0) return std::nullopt;
    if (embolden > 0) (void)FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(embolden * 64.0f)));
    const auto shift = static_cast<FT_Pos>(std::lround(shift_x * 64.0f));
    if (shift != 0) FT_Outline_Translate(&slot->outline, shift, 0);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return std::nullopt;
  }
  std::optional<GlyphImage> image = image_from_bitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
  const FT_UShort strike = face->size != nullptr ? face->size->metrics.y_ppem : 0;
  if (image && !FT_IS_SCALABLE(face) && em > 0.0f && strike > 0 && std::fabs(em - strike) >= 0.5f) {
    image = scaled_bitmap(*image, em / static_cast<float>(strike));
  }
  return image;
}

std::vector<std::optional<GlyphImage>> render_shifted_glyph_images(FT_Face face, std::uint32_t glyph,
                                                                   std::span<const float> shifts, float em) {
  std::vector<std::optional<GlyphImage>> images(shifts.size());
  if (face == nullptr || shifts.empty()) return images;
  // One hinted load serves every shift: the outline is copied and moved for each.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) {
    for (std::size_t i = 0; i < shifts.size(); ++i) {
      images[i] = render_glyph_image(face, glyph, 0, false, shifts[i], em);
    }
    return images;
  }
  FT_Glyph outline = nullptr;
  if (FT_Get_Glyph(face->glyph, &outline) != 0) return images;
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    FT_Glyph copy = nullptr;
    if (FT_Glyph_Copy(outline, &copy) != 0) continue;
    FT_Vector origin{static_cast<FT_Pos>(std::lround(shifts[i] * 64.0f)), 0};
    if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
      const auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(copy);
      images[i] = image_from_bitmap(bitmap->bitmap, bitmap->left, bitmap->top);
    }
    FT_Done_Glyph(copy);
  }
  FT_Done_Glyph(outline);
  return images;
}

GlyphRenderSettings glyph_render_settings(const TextRunRequest& request) {
  GlyphRenderSettings settings;
  settings.em = std::max(request.size, 1.0f);
  const float logical = request.logical_size;
  if (logical > 0 && std::isfinite(logical)) {
    const float scale = std::max(request.size / logical, 1.0f);
    settings.high_density = scale >= 1.5f;
    if (settings.high_density) settings.embolden = 0.1f * std::min(scale, 4.0f);
  }
  return settings;
}

GlyphRaster glyph_image_to_bitmap(const GlyphImage& image, bool grayscale) {
  GlyphRaster out;
  out.width = image.width;
  out.height = image.height;
  const std::size_t pixels = std::size_t{image.width} * image.height;
  switch (image.content) {
    case GlyphImage::Content::Color:
      out.kind = GlyphRaster::Kind::Color;
      out.data = image.data;
      return out;
    case GlyphImage::Content::SubpixelMask:
      out.data = image.data;
      if (grayscale) {
        for (std::size_t i = 0; i + 4 <= out.data.size(); i += 4) {
          const unsigned sum = adjust_coverage_8(out.data[i]) + adjust_coverage_8(out.data[i + 1]) +
                               adjust_coverage_8(out.data[i + 2]);
          out.data[i] = out.data[i + 1] = out.data[i + 2] = static_cast<std::uint8_t>(sum / 3);
        }
      }
      return out;
    case GlyphImage::Content::Mask:
      break;
  }
  if (image.data.size() != pixels) {
    // A rasteriser that broke its own contract: nothing is drawn for the glyph.
    out.width = out.height = 0;
    return out;
  }
  out.data.resize(pixels * 4);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    const std::uint8_t* line = image.data.data() + std::size_t{row} * image.width;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t* px = out.data.data() + (std::size_t{row} * image.width + x) * 4;
      if (grayscale) {
        px[0] = px[1] = px[2] = adjust_coverage_8(line[x]);
      } else {
        const float c = adjust_coverage(line[x] / 255.0f);
        const float l = x > 0 ? adjust_coverage(line[x - 1] / 255.0f) : c;
        const float r = x + 1 < image.width ? adjust_coverage(line[x + 1] / 255.0f) : c;
        px[0] = to_byte(0.9f * c + 0.1f * l);
        px[1] = to_byte(c);
        px[2] = to_byte(0.9f * c + 0.1f * r);
      }
      px[3] = 0;
    }
  }
  return out;
}

std::vector<RasterGlyph> rasterize_run(const TextProvider& provider, const TextRunRequest& request) {
  std::vector<RasterGlyph> glyphs;
  // Rasterising needs the faces a run is shaped with, which only the system provider exposes.
  const auto* system = dynamic_cast<const SystemTextProvider*>(&provider);
  if (system == nullptr || request.text.empty()) return glyphs;
  const GlyphRenderSettings render = glyph_render_settings(request);
  const float em = render.em;
  const zog::text::FontFace primary = system->resolve_family(request);
  const std::vector<FontRun> pieces = system->split_font_runs(request, primary);
  const float weight = std::isnan(request.weight) ? 400.0f : std::clamp(request.weight, 100.0f, 900.0f);
  const std::vector<zog::text::VariationSetting> settings = font_variation_settings(weight, request, request.italic);
  const std::optional<zog::text::FontFace>& emoji = system->emoji();

  float pen = 0;
  for (const FontRun& piece : pieces) {
    const std::string_view slice = std::string_view(request.text).substr(piece.start, piece.end - piece.start);
    if (slice.empty()) continue;
    const zog::text::LayoutRun run = zog::text::shape_text(slice, piece.start, piece.end, piece.face, em, settings);
    const auto [symbol, symbol_em] = single_symbol_char(slice, request.size);
    const float origin = pen + (symbol ? std::max(symbol_em - run.width, 0.0f) * 0.5f : 0.0f);
    // Filled in two passes (the piece's face, then the emoji face), returned in shaper order.
    std::vector<std::optional<RasterGlyph>> placed(run.glyphs.size());
    const auto place = [&](std::size_t g, const GlyphImage& image) {
      const auto [gx, gy] = g < run.positions.size() ? run.positions[g] : std::pair<float, float>{0.0f, 0.0f};
      placed[g] = RasterGlyph{glyph_image_to_bitmap(image, render.high_density),
                              static_cast<float>(image.left) + gx + origin, gy - static_cast<float>(image.top)};
    };
    // Glyphs the piece's face lacks: the characters of their clusters, for the colour emoji face.
    std::vector<std::pair<std::size_t, char32_t>> missing;
    float sum = 0;
    // One sized face per piece, reused for all its glyphs.
    with_sized_face(piece.face, em, settings, [&](FT_Face face) {
      for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        if (run.glyphs[g] == 0) {
          const std::size_t cluster = g < run.clusters.size() ? run.clusters[g] : slice.size();
          missing.emplace_back(g, cluster < slice.size() ? morva::base::decode_utf8_at(slice, cluster).code_point
                                                         : char32_t{0});
          continue;
        }
        if (std::optional<GlyphImage> image = render_glyph_image(face, run.glyphs[g], render.embolden, false, 0, em)) {
          place(g, *image);
        }
        sum += g < run.advances.size() ? run.advances[g] : 0.0f;
      }
    });
    // The emoji face is sized (without variations) only when a glyph needs it; what it cannot draw advances the
    // pen half an em.
    if (emoji && !missing.empty()) {
      with_sized_face(*emoji, em, {}, [&](FT_Face face) {
        for (const auto& [g, c] : missing) {
          const std::uint32_t glyph = c != 0 ? emoji->glyph_for_char(c) : 0;
          std::optional<GlyphImage> image;
          if (glyph != 0) image = render_glyph_image(face, glyph, 0, true, 0, em);
          if (!image) continue;
          place(g, *image);
          sum += static_cast<float>(image->width);
        }
      });
    }
    for (const auto& [g, c] : missing) {
      if (!placed[g]) sum += 0.5f * em;
    }
    for (std::optional<RasterGlyph>& glyph : placed) {
      if (glyph) glyphs.push_back(std::move(*glyph));
    }
    if (symbol) sum = std::max(sum, symbol_em);
    pen += sum;
  }
  return glyphs;
}

}  // namespace zog::draw
