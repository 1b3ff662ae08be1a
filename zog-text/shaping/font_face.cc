/*
 * Reads a face's design metrics with FreeType, which also establishes that the bytes hold a face,
 * then builds the HarfBuzz font that shaping uses and puts both in one shared core. Metrics at a
 * size are the design values multiplied by a scale, while ink boxes and hinted outlines go back to
 * FreeType at a pixel size. Work on FreeType faces takes one process-wide lock, so these calls
 * wait for each other across all fonts. The core holds the font bytes, because both libraries read
 * them in place.
 */
#include "zog-text/shaping/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <mutex>

#include "zog-text/fontdb/font_database.h"

namespace zog::text {
namespace {

// FreeType's library object is not safe for concurrent face creation; faces are opened only to read their
// metrics, under this lock.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  std::mutex mutex;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) morva::base::invariant_failed("FreeType could not be initialised");
  }
};

// Created on first use and never destroyed, so a core released during program exit still finds a
// live mutex and library.
FreeTypeLibrary& freetype() {
  static FreeTypeLibrary* lib = new FreeTypeLibrary();
  return *lib;
}

struct DesignMetrics {
  std::optional<float> cap_height;
  std::optional<float> x_height;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  std::uint16_t units_per_em = 0;
};

// The top of a glyph's box in design units, when the face maps the character.
std::optional<float> glyph_top(FT_Face face, char32_t c) {
  const FT_UInt glyph = FT_Get_Char_Index(face, c);
  // Glyph 0 stands for a missing character, so an unmapped one gives no value instead of the
  // height of the placeholder box. Loading without scaling keeps the result in design units.
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return std::nullopt;
  return static_cast<float>(face->glyph->metrics.horiBearingY);
}

// Opens a temporary face and closes it before returning, so nothing here refers to the bytes
// afterwards. An empty result means FreeType could not open a face at the index, and create turns
// that into its failure.
std::optional<DesignMetrics> read_design_metrics(const FontData& data, std::uint32_t index) {
  FreeTypeLibrary& lib = freetype();
  std::lock_guard lock(lib.mutex);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib.library, data.data(), static_cast<FT_Long>(data.size()),
                         static_cast<FT_Long>(index), &face) != 0) {
    return std::nullopt;
  }
  DesignMetrics m;
  m.units_per_em = face->units_per_EM;
  // FreeType gives a face without outlines (a colour bitmap emoji face) no size of its em; its advances and
  // metrics are still in the design units of its 'head' table.
  if (m.units_per_em == 0) {
    if (const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD))) {
      m.units_per_em = head->Units_Per_EM;
    }
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // Bit 7 of fsSelection is the font's request that its typographic metrics be used. Version
  // 0xFFFF is how FreeType marks an absent OS/2 table, so the fields are not read then.
  const bool use_typo = os2 != nullptr && os2->version != 0xFFFF && (os2->fsSelection & (1u << 7)) != 0;
  if (use_typo) {
    m.ascent = os2->sTypoAscender;
    // Descenders are normally stored as negative heights, so -434 becomes a distance of 434.
    m.descent = -static_cast<float>(os2->sTypoDescender);
    m.line_gap = os2->sTypoLineGap;
  } else if (hhea != nullptr) {
    m.ascent = hhea->Ascender;
    m.descent = -static_cast<float>(hhea->Descender);
    m.line_gap = hhea->Line_Gap;
  } else {
    m.ascent = face->ascender;
    m.descent = -static_cast<float>(face->descender);
    // The height is the distance between baselines, and the descender is normally negative: height
    // 1200, ascender 900 and descender -250 leave a gap of 1200 - 900 - 250 = 50.
    m.line_gap = static_cast<float>(face->height - face->ascender + face->descender);
  }
  // Some fonts store the descender as a positive number, which the negation above makes negative:
  // 434 became -434 and is turned back to 434 here.
  if (m.descent < 0) m.descent = -m.descent;
  // The cap height and x-height fields exist from version 2 of the table on. A value of zero or
  // less counts as not given, which leaves the field empty for the measurement below.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->version >= 2) {
    if (os2->sCapHeight > 0) m.cap_height = os2->sCapHeight;
    if (os2->sxHeight > 0) m.x_height = os2->sxHeight;
  }
  // Measures the letter itself when the table gave nothing. This needs the face still open, and
  // the value stays empty if the face has no such letter.
  if (!m.cap_height) m.cap_height = glyph_top(face, U'H');
  if (!m.x_height) m.x_height = glyph_top(face, U'x');
  FT_Done_Face(face);
  return m;
}

}  // namespace

// The state that copies of a FontFace share. The HarfBuzz and FreeType faces point into the bytes
// of data, and the destructor body releases those faces before the members, data among them, are
// destroyed.
struct FontFace::Core {
  DesignMetrics metrics;
  std::shared_ptr<const FontData> data;
  std::uint32_t face_index = 0;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  bool variable = false;
  // FreeType's face for hinted outlines, opened on first use and kept at the last size asked for; used only
  // under the library's lock.
  mutable FT_Face hinting = nullptr;
  // 0 means that no usable size is set; accepted sizes are above 0, so it never matches one.
  mutable float hinting_size = 0;

  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core() {
    if (hinting != nullptr) {
      // Closing a face changes the library's own list of faces, so it needs the same lock as
      // opening one.
      std::lock_guard lock(freetype().mutex);
      FT_Done_Face(hinting);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
  }
};

morva::base::Result<FontFace> FontFace::create(std::shared_ptr<const FontData> data, std::uint32_t face_index) {
  if (!data) return morva::base::fail(std::string(kInvalidFontData));
  std::optional<DesignMetrics> metrics = read_design_metrics(*data, face_index);
  if (!metrics) return morva::base::fail(std::string(kInvalidFontData));
  auto core = std::make_shared<Core>();
  core->metrics = *metrics;
  // Moved only now, because reading the metrics above still needed the pointer.
  core->data = std::move(data);
  core->face_index = face_index;
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(core->data->data()),
                                   static_cast<unsigned>(core->data->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  core->face = hb_face_create(blob, face_index);
  // The face keeps its own reference to the blob, so this one can go. The blob neither copies nor
  // frees the bytes; the core's data keeps them alive.
  hb_blob_destroy(blob);
  hb_face_make_immutable(core->face);
  core->font = hb_font_create(core->face);
  // A scale equal to the em makes HarfBuzz report design units, so one immutable font serves every
  // size and scale_for does the rest. The 1000 keeps the scale from being 0 when the face reports
  // no em.
  const int upem = core->metrics.units_per_em == 0 ? 1000 : core->metrics.units_per_em;
  hb_font_set_scale(core->font, upem, upem);
  hb_font_make_immutable(core->font);
  core->variable = hb_ot_var_has_data(core->face) != 0;
  return FontFace(std::move(core));
}

morva::base::Result<FontFace> FontFace::from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t face_index) {
  return create(FontData::from_bytes(std::move(bytes)), face_index);
}

std::optional<float> FontFace::cap_height() const { return core_->metrics.cap_height; }
std::optional<float> FontFace::x_height() const { return core_->metrics.x_height; }
float FontFace::ascent() const { return core_->metrics.ascent; }
float FontFace::descent() const { return core_->metrics.descent; }
float FontFace::line_gap() const { return core_->metrics.line_gap; }
std::uint16_t FontFace::units_per_em() const { return core_->metrics.units_per_em; }
const std::shared_ptr<const FontData>& FontFace::data() const { return core_->data; }
std::uint32_t FontFace::face_index() const { return core_->face_index; }
bool FontFace::has_variations() const { return core_->variable; }
hb_font_t* FontFace::hb_font() const { return core_->font; }

float FontFace::scale_for(float size) const {
  return units_per_em() == 0 ? 1.0f : size / static_cast<float>(units_per_em());
}

ScaledMetrics FontFace::scaled_metrics(float size) const {
  // With 2048 units per em, an ascent of 1854 at size 16 becomes 1854 * 16 / 2048, about 14.48.
  const float s = scale_for(size);
  return {ascent() * s, descent() * s, line_gap() * s, size};
}

std::uint32_t FontFace::glyph_for_char(char32_t c) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(core_->font, c, &glyph)) return 0;
  return glyph;
}

std::vector<std::optional<GlyphInkBox>> FontFace::glyph_ink_boxes(std::span<const std::uint16_t> glyphs,
                                                                  float size) const {
  // Boxes match the glyphs by index and start empty, so an early return or a skipped glyph leaves
  // its entry without a value.
  std::vector<std::optional<GlyphInkBox>> boxes(glyphs.size());
  // Written as !(size > 0) so that NaN is turned away too; size <= 0 would be false for it.
  if (glyphs.empty() || !(size > 0) || !std::isfinite(size)) return boxes;
  FreeTypeLibrary& lib = freetype();
  std::lock_guard lock(lib.mutex);
  // A face opened for this call alone, so setting its size does not disturb the size remembered
  // for the core's hinting face.
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib.library, core_->data->data(), static_cast<FT_Long>(core_->data->size()),
                         static_cast<FT_Long>(core_->face_index), &face) != 0) {
    return boxes;
  }
  // At 72 dots per inch a size in points is a size in pixels.
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) == 0) {
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_BITMAP) != 0) continue;
      const FT_GlyphSlot slot = face->glyph;
      if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) continue;
      FT_BBox box{};
      // The control box also spans the curves' control points, so it can be larger than the ink
      // but not smaller. For example, yMax 650 is 10.16 pixels and gives top -11, while yMin -20
      // is -0.31 and gives bottom 1.
      FT_Outline_Get_CBox(&slot->outline, &box);
      // 26.6 fixed point, rounded outward to whole pixels; FreeType's y grows upward.
      boxes[i] = GlyphInkBox{static_cast<float>(std::floor(box.xMin / 64.0)), static_cast<float>(-std::ceil(box.yMax / 64.0)),
                             static_cast<float>(std::ceil(box.xMax / 64.0)), static_cast<float>(-std::floor(box.yMin / 64.0))};
    }
  }
  FT_Done_Face(face);
  return boxes;
}

// Keeps its face open in the core between calls, so the lock guards that face and its current size
// as well as the library. It is held until the outline has been copied out, since loading another
// glyph would overwrite the slot.
std::vector<std::vector<double>> FontFace::hinted_outline(std::uint32_t glyph, float size) const {
  std::vector<std::vector<double>> out;
  if (!(size > 0) || !std::isfinite(size) || size > 4096) return out;
  FreeTypeLibrary& lib = freetype();
  std::lock_guard lock(lib.mutex);
  const Core& core = *core_;
  if (core.hinting == nullptr &&
      FT_New_Memory_Face(lib.library, core.data->data(), static_cast<FT_Long>(core.data->size()),
                         static_cast<FT_Long>(core.face_index), &core.hinting) != 0) {
    // Leaves null behind so that the next call tries again and the destructor has nothing to
    // close.
    core.hinting = nullptr;
    return out;
  }
  FT_Face face = core.hinting;
  if (core.hinting_size != size) {
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) != 0) {
      // After a failed change the face's size is not relied on; 0 makes the next call set it
      // again, even for the size that worked before.
      core.hinting_size = 0;
      return out;
    }
    core.hinting_size = size;
  }
  if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return out;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return out;
  // 26.6 fixed point, y upward; each contour closes before the next begins and at the end.
  struct Sink {
    std::vector<std::vector<double>>* out;
    bool open = false;
    static double x(const FT_Vector* v) { return static_cast<double>(v->x) / 64.0; }
    static double y(const FT_Vector* v) { return -static_cast<double>(v->y) / 64.0; }
    // FreeType reports where a contour starts but not where it ends, so the end is inferred from
    // the next move or from the end of the walk: move, line, line, move becomes opcodes 0, 1, 1,
    // 4, 0. The flag stops the first move from emitting a close.
    void close() {
      if (open) out->push_back({4});
      open = false;
    }
  } sink{&out};
  FT_Outline_Funcs funcs{};
  // The callbacks capture nothing, as they must convert to plain C function pointers; the sink
  // reaches them through user. Returning 0 lets the walk go on.
  funcs.move_to = [](const FT_Vector* to, void* user) {
    auto* s = static_cast<Sink*>(user);
    s->close();
    s->out->push_back({0, Sink::x(to), Sink::y(to)});
    s->open = true;
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<Sink*>(user)->out->push_back({1, Sink::x(to), Sink::y(to)});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Sink*>(user)->out->push_back({2, Sink::x(c), Sink::y(c), Sink::x(to), Sink::y(to)});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<Sink*>(user)->out->push_back(
        {3, Sink::x(c1), Sink::y(c1), Sink::x(c2), Sink::y(c2), Sink::x(to), Sink::y(to)});
    return 0;
  };
  // Drops the commands gathered so far, so a caller never receives part of an outline.
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) return {};
  sink.close();
  return out;
}

bool FontFace::same_face(const FontFace& other) const {
  // Compares the pointers, not the contents: two faces built by separate from_bytes calls on equal
  // bytes are different faces.
  return core_->data == other.core_->data && core_->face_index == other.core_->face_index;
}

morva::base::Result<FontFace> load_system_ui_font() {
  const std::shared_ptr<const FontDatabase> db = system_font_database();
  static const std::vector<QueryFamily> kFamilies = {
      std::string("System Font"), std::string(".AppleSystemUIFont"), std::string("SF Pro Text"),
      std::string(".SF NS Text"), std::string("Segoe UI"), GenericFontFamily::SansSerif, std::string("Arial"),
      std::string("Helvetica Neue"), std::string("Noto Sans"), std::string("DejaVu Sans"),
      std::string("Liberation Sans")};
  const std::optional<FaceInfo> info = db->query({kFamilies, 400, 100, FontStyle::Normal});
  if (!info) return morva::base::fail(std::string(kInvalidFontData));
  // The query only picks a face; its bytes are fetched here, so a font that is listed but cannot
  // be read fails with a message of its own.
  auto data = db->face_data(*info);
  if (!data) return morva::base::fail("font I/O error: " + data.error().message());
  return FontFace::create(std::move(*data), info->index);
}

}  // namespace zog::text
