/*
 * Gathers system face records and registered font bytes into one list of faces. Buffers in the
 * locked list reach a database through `register_svg_fonts`, which copies the list, has
 * `font_file_faces` open each buffer with FreeType and appends the records it returns. Each
 * database is a snapshot: a buffer listed later appears only in one built afterwards.
 */
#include "zog-draw/text/svg_font_database.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "morva-base/error.h"

namespace zog::draw {
std::vector<SvgFontFace> font_file_faces(const std::shared_ptr<const zog::text::FontData>& data, std::uint32_t first_id) {
  std::vector<SvgFontFace> faces;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) morva::base::invariant_failed("FreeType could not be initialised");
  // The file's face count is known only once a face is open, so the loop starts with 1 and then
  // takes `num_faces`: a collection of three runs through indexes 0, 1 and 2. The first face that
  // fails ends the loop and keeps those before it.
  FT_Long count = 1;
  for (FT_Long index = 0; index < count; ++index) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data->data(), static_cast<FT_Long>(data->size()), index, &face) != 0) break;
    count = face->num_faces;
    SvgFontFace record;
    record.data = data;
    record.info.id = first_id + static_cast<std::uint32_t>(faces.size());
    record.info.index = static_cast<std::uint32_t>(index);
    if (face->family_name != nullptr) record.info.families.emplace_back(face->family_name);
    // FreeType marks a missing OS/2 table with version 0xFFFF. Without a usable weight class the
    // bold flag decides.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    record.info.weight = os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass != 0
                             ? os2->usWeightClass
                             : ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400);
    record.info.style =
        (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? zog::text::FontStyle::Italic : zog::text::FontStyle::Normal;
    faces.push_back(std::move(record));
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return faces;
}

morva::base::Locked<RegisteredFontData>& lock_registered_font_data() {
  // Never freed, so the list stays usable while static objects are destroyed at exit.
  static auto* list = new morva::base::Locked<RegisteredFontData>();
  return *list;
}

SvgFontDatabase register_svg_fonts(std::shared_ptr<const zog::text::FontDatabase> system) {
  if (!system) system = zog::text::system_font_database();
  SvgFontDatabase db;
  for (const zog::text::FaceInfo& info : system->faces()) db.faces.push_back({info, nullptr});
  for (std::size_t g = 0; g < db.generic_families.size(); ++g) {
    db.generic_families[g] = system->generic_family(static_cast<zog::text::GenericFontFamily>(g));
  }
  const bool system_has_faces = !db.faces.empty();

  // The references are taken under the lock; loading happens after it is released.
  const RegisteredFontData registered = *lock_registered_font_data().lock();
  for (const auto& buffer : registered) {
    if (!buffer || db.loaded_bytes + buffer->size() > kSvgFontDataLimit) continue;
    // Ids go on from the last record: after id 41, a file with two faces gets 42 and 43.
    const std::uint32_t next_id = db.faces.empty() ? 0 : db.faces.back().info.id + 1;
    for (SvgFontFace& face : font_file_faces(zog::text::FontData::from_bytes(*buffer), next_id)) {
      db.faces.push_back(std::move(face));
    }
    db.loaded_bytes += buffer->size();
  }

  // Cursive and fantasy keep the names copied from the system database.
  if (!system_has_faces && !db.faces.empty() && !db.faces.front().info.families.empty()) {
    const std::string& family = db.faces.front().info.families.front();
    for (const auto generic : {zog::text::GenericFontFamily::Serif, zog::text::GenericFontFamily::SansSerif,
                               zog::text::GenericFontFamily::Monospace}) {
      db.generic_families[static_cast<std::size_t>(generic)] = family;
    }
  }
  return db;
}

}  // namespace zog::draw
