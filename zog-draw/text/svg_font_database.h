// The font database that page canvases draw text with: a private copy of the system font database's face
// records with the process-wide registered font data loaded into it, which the canvas text code owns and extends.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-base/locked.h"
#include "zog-text/fontdb/font_database.h"
#include "zog-text/shaping/font_data.h"

namespace zog::draw {

// The process-wide list of registered font files (shared, immutable bytes), empty at start.
using RegisteredFontData = std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>;
[[nodiscard]] morva::base::Locked<RegisteredFontData>& lock_registered_font_data();

// One face record: a system face on disk, or a face of loaded bytes (`data` set).
struct SvgFontFace {
  zog::text::FaceInfo info;
  std::shared_ptr<const zog::text::FontData> data;
};

// Every face of one font file (all faces of a collection) as records with ids from `first_id` on, each with the
// family, weight and style the face declares; none when the bytes are not a font.
[[nodiscard]] std::vector<SvgFontFace> font_file_faces(const std::shared_ptr<const zog::text::FontData>& data,
                                                       std::uint32_t first_id);

// At most this many bytes of registered font data go into one database.
inline constexpr std::uint64_t kSvgFontDataLimit = 64ull * 1024 * 1024;

struct SvgFontDatabase {
  std::vector<SvgFontFace> faces;
  // serif, sans-serif, cursive, fantasy, monospace (the order of `GenericFontFamily`).
  std::array<std::string, 5> generic_families;
  // Filled by the canvas text code.
  std::unordered_map<std::string, std::uint32_t> family_faces;
  std::unordered_map<std::string, std::uint32_t> measured_runs;
  std::uint64_t loaded_bytes = 0;
};

// A copy of `system` (the process's system font database when null) with each registered file loaded in list
// order while the total stays within 64 MiB (a file that would pass it is skipped, a later smaller one may still
// fit). Bytes that are not a font add no face but count. When the system has no face, the first loaded face's
// family becomes the serif, sans-serif and monospace family.
[[nodiscard]] SvgFontDatabase register_svg_fonts(std::shared_ptr<const zog::text::FontDatabase> system = nullptr);

}  // namespace zog::draw
