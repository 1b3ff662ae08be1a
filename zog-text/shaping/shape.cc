/*
 * Turns UTF-8 text into glyph indices, positions and advances by shaping at the face's design
 * scale and multiplying by the size afterwards. shape_run cuts its range out of the text and
 * passes it with the default settings to shape_text, which does the work. The face's font is
 * borrowed, while the buffer and any sub-font belong to the call and are released at its end.
 */
#include "zog-text/shaping/shape.h"

#include <hb.h>

#include <algorithm>
#include <array>

namespace zog::text {

std::uint8_t script_class_for_tag(std::string_view tag) {
  static constexpr std::array<std::string_view, 12> kTags = {"Arab", "Beng", "Deva", "Gujr", "Guru", "Hebr",
                                                             "Knda", "Latn", "Mlym", "Taml", "Telu", "Zzzz"};
  // The position in the table is the class number, so reordering or inserting tags changes the
  // results.
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == tag) return static_cast<std::uint8_t>(i);
  }
  return 12;
}

std::vector<VariationSetting> default_variation_settings(float size) {
  // The optical size follows the text size within its limits: size 12 gives 17, 20 gives 20 and
  // 120 gives 96.
  return {{{'w', 'g', 'h', 't'}, 400.0f},
          {{'o', 'p', 's', 'z'}, std::clamp(size, 17.0f, 96.0f)},
          {{'i', 't', 'a', 'l'}, 0.0f},
          {{'s', 'l', 'n', 't'}, 0.0f}};
}

LayoutRun shape_text(std::string_view slice, std::size_t start, std::size_t end, const FontFace& face, float size,
                     std::span<const VariationSetting> settings) {
  LayoutRun run;
  run.start = start;
  run.end = end;
  run.size = size;
  if (slice.empty()) return run;

  // Variations go on a sub-font of this call only, so the face's shared font stays immutable.
  hb_font_t* font = face.hb_font();
  hb_font_t* sub_font = nullptr;
  if (face.has_variations() && !settings.empty()) {
    sub_font = hb_font_create_sub_font(font);
    std::vector<hb_variation_t> variations;
    variations.reserve(settings.size());
    for (const VariationSetting& s : settings) {
      variations.push_back({HB_TAG(s.tag[0], s.tag[1], s.tag[2], s.tag[3]), s.value});
    }
    hb_font_set_variations(sub_font, variations.data(), static_cast<unsigned>(variations.size()));
    font = sub_font;
  }

  hb_buffer_t* buffer = hb_buffer_create();
  // Only the slice is handed over, so cluster values count bytes from its start and neighbouring
  // text does not influence the shaping.
  hb_buffer_add_utf8(buffer, slice.data(), static_cast<int>(slice.size()), 0, static_cast<int>(slice.size()));
  // Has to follow the adding of text, whose characters it inspects, and precede shaping, which
  // needs a direction.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  const float scale = face.scale_for(size);
  run.glyphs.reserve(count);
  run.positions.reserve(count);
  run.advances.reserve(count);
  run.clusters.reserve(count);
  float pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    // With 2048 units per em, an advance of 1139 at size 16 is about 8.9. Offsets shift only the
    // glyph's drawing position; the pen moves by advances alone.
    const float advance = static_cast<float>(positions[i].x_advance) * scale;
    // After shaping, codepoint holds a glyph index, no longer a character.
    run.glyphs.push_back(static_cast<std::uint16_t>(infos[i].codepoint));
    run.positions.emplace_back(pen + static_cast<float>(positions[i].x_offset) * scale,
                               -(static_cast<float>(positions[i].y_offset) * scale));
    run.advances.push_back(advance);
    run.clusters.push_back(infos[i].cluster);
    pen += advance;
  }
  run.width = pen;
  // HarfBuzz returns right-to-left glyphs in visual order, so the pen still runs left to right
  // while the clusters count down.
  run.right_to_left = hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL;
  const hb_script_t script = hb_buffer_get_script(buffer);
  // Text with no script of its own, such as digits alone, keeps the run's default tag.
  if (script != HB_SCRIPT_INVALID && script != HB_SCRIPT_UNKNOWN) {
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    run.script.assign(tag, 4);
  }
  run.script_class = script_class_for_tag(run.script);
  hb_buffer_destroy(buffer);
  if (sub_font != nullptr) hb_font_destroy(sub_font);
  return run;
}

LayoutRun shape_run(std::string_view text, std::size_t start, std::size_t end, const FontFace& face, float size) {
  const std::vector<VariationSetting> settings = default_variation_settings(size);
  // substr throws std::out_of_range when start lies past the end of the text; start equal to its
  // length gives an empty run.
  return shape_text(text.substr(start, end - start), start, end, face, size, settings);
}

}  // namespace zog::text
