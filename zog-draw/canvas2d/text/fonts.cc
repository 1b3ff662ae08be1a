/*
 * Keeps a page's font faces and answers three questions about them: which face matches a query,
 * which face covers a text, and what a face id loads as. Registration appends faces to the
 * database under fresh ids, and queries and fallback searches walk that list and memoise the id
 * they find, or that there is none. Loading turns an id into a built face held in the cache.
 * Registered data and loaded faces are charged to one byte total, which unregistering gives back,
 * and any change to the faces must drop both memos.
 */
#include "zog-draw/canvas2d/text/fonts.h"

#include <hb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <variant>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace zog::draw::canvas2d {
namespace {

using zog::text::FaceInfo;
using zog::text::FontData;
using zog::text::FontFace;
using zog::text::FontStyle;

// These characters shape or space the text without needing a glyph, so a face lacking them still
// counts as covering it.
bool ignored_for_coverage(char32_t c) {
  return morva::base::is_unicode_white_space(c) || c == 0x200C || c == 0x200D || c == 0xFE0E || c == 0xFE0F;
}

// Walks the text by code point and stops at the first one without a glyph. Empty text, or text of
// ignored characters alone, counts as covered.
template <class HasGlyph>
bool covers(std::string_view text, HasGlyph has_glyph) {
  for (std::size_t i = 0; i < text.size();) {
    const morva::base::Utf8Char ch = morva::base::decode_utf8_at(text, i);
    i += ch.length;
    if (!ignored_for_coverage(ch.code_point) && !has_glyph(ch.code_point)) return false;
  }
  return true;
}

// The bytes behind a face: in memory, or the system database's shared mapping of its file.
std::shared_ptr<const FontData> face_bytes(const CanvasFonts& fonts, const SvgFontFace& face) {
  if (face.data) return face.data;
  if (!fonts.system) return nullptr;
  auto mapped = fonts.system->face_data(face.info);
  if (!mapped) return nullptr;
  return *mapped;
}

// Asks HarfBuzz directly, so no face is built, cached or charged to the budget. The blob borrows
// the bytes without copying them, so `data` must outlive this call.
bool data_covers(const FontData& data, std::uint32_t index, std::string_view text) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, index);
  hb_font_t* font = hb_font_create(face);
  const bool covered = covers(text, [&](char32_t c) {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's missing-glyph box, so a character mapped to it is not covered.
    return hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
  });
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return covered;
}

// Stops at zero, since an unsigned total would wrap to a huge value: 5 less 8 gives 0.
void subtract(std::uint64_t& total, std::uint64_t amount) { total -= std::min(total, amount); }

}  // namespace

// Defined here because the header only declares `hb_buffer_t`.
void CanvasFonts::ShapingBufferFree::operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }

// The pointer leads into `database.faces`, so registering or unregistering a font can leave it
// dangling.
const SvgFontFace* CanvasFonts::face(std::uint32_t id) const {
  const auto found = std::ranges::find_if(database.faces, [&](const SvgFontFace& f) { return f.info.id == id; });
  return found == database.faces.end() ? nullptr : &*found;
}

std::optional<std::uint32_t> CanvasFonts::query(const zog::text::FontQuery& q) const {
  // The weight, stretch and style as their bytes (a fixed length), then each family: every text draw asks, and
  // writing the numbers out as text cost more than the lookup.
  std::string key;
  const auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(q.weight);
  put(std::bit_cast<std::uint32_t>(q.stretch));
  put(static_cast<std::uint8_t>(q.style));
  // Each family starts with a zero byte and a tag, so a font named like a generic family gets a
  // different key from the generic itself, and the order of families counts.
  for (const zog::text::QueryFamily& family : q.families) {
    key += '\0';
    if (const auto* name = std::get_if<std::string>(&family)) {
      key += 'n';
      key += *name;
    } else {
      key += 'g';
      key += static_cast<char>(std::get<zog::text::GenericFontFamily>(family));
    }
  }
  if (const auto memo = query_memo.find(key); memo != query_memo.end()) return memo->second;
  std::optional<std::uint32_t> answer = match(q);
  // A full memo is emptied whole rather than entry by entry; the answer was already worked out, so
  // only later lookups pay.
  if (query_memo.size() >= kFallbackMemo) query_memo.clear();
  query_memo.emplace(std::move(key), answer);
  return answer;
}

std::optional<std::uint32_t> CanvasFonts::match(const zog::text::FontQuery& q) const {
  const FaceInfo* found = zog::text::match_font_query(
      q, database.generic_families,
      [this](std::string_view name) {
        std::vector<const FaceInfo*> faces;
        if (name.empty()) return faces;
        for (const SvgFontFace& f : database.faces) {
          if (std::ranges::any_of(f.info.families, [&](const std::string& family) {
                return morva::base::equals_ignoring_ascii_case(family, name);
              })) {
            // Pointers into the database are enough here, because nothing changes it during the
            // match and only the id leaves this method.
            faces.push_back(&f.info);
          }
        }
        return faces;
      },
      [this](const std::string& name) { return system ? system->metric_aliases(name) : std::vector<std::string>{}; });
  if (found == nullptr) return std::nullopt;
  return found->id;
}

std::unique_ptr<CanvasFonts> create_canvas_font_system(std::shared_ptr<const zog::text::FontDatabase> system) {
  if (!system) system = zog::text::system_font_database();
  auto fonts = std::make_unique<CanvasFonts>();
  fonts->database = register_svg_fonts(system);
  fonts->system = std::move(system);
  // Starts above the highest id in use, so a registered face can't collide with a system one: ids
  // 0, 4 and 2 give 5.
  for (const SvgFontFace& f : fonts->database.faces) fonts->next_id = std::max(fonts->next_id, f.info.id + 1);
  return fonts;
}

std::optional<std::string_view> register_canvas_font(CanvasFonts& fonts, const std::string& family,
                                                   std::vector<std::uint8_t> bytes, std::uint16_t weight,
                                                   bool italic) {
  const std::uint64_t length = bytes.size();
  // A total exactly at the limit is accepted: with 60 MiB charged, a 4 MiB file fits and a 5 MiB
  // one is refused.
  if (length > kCanvasFontFileBytes || fonts.byte_total + length > kCanvasFontBytes) return "QuotaExceededError";
  const std::shared_ptr<const FontData> data = FontData::from_bytes(std::move(bytes));
  // Built only as a test, and before the earlier registration is removed, so data that isn't a
  // font leaves that one in place.
  if (!FontFace::create(data, 0)) return "SyntaxError";
  unregister_canvas_font(fonts, family, weight, italic);
  std::vector<SvgFontFace> added = font_file_faces(data, fonts.next_id);
  fonts.byte_total += length;
  bool first = true;
  for (SvgFontFace& face : added) {
    face.info.id = fonts.next_id++;
    face.info.families = {family};
    face.info.weight = weight;
    face.info.style = italic ? FontStyle::Italic : FontStyle::Normal;
    // The faces of one file share its bytes, so the length is charged once: a 9 MiB collection of
    // three faces records 9 MiB, 0 and 0.
    fonts.registered[face.info.id] = first ? length : 0;
    first = false;
    fonts.database.faces.push_back(std::move(face));
  }
  // Remembered answers, including "none", may change now that there are more faces to choose from.
  fonts.fallback_memo.clear();
  fonts.query_memo.clear();
  return std::nullopt;
}

void unregister_canvas_font(CanvasFonts& fonts, const std::string& family, std::uint16_t weight, bool italic) {
  // Ids are gathered first, because erasing faces inside this loop would invalidate its iteration.
  std::vector<std::uint32_t> gone;
  for (const SvgFontFace& face : fonts.database.faces) {
    const FaceInfo& info = face.info;
    // System faces are never removed, even when family, weight and style agree.
    if (!fonts.registered.contains(info.id)) continue;
    if (std::ranges::find(info.families, family) == info.families.end() || info.weight != weight) continue;
    // Any style other than normal matches `italic`, oblique included.
    if ((info.style != FontStyle::Normal) != italic) continue;
    gone.push_back(info.id);
  }
  for (std::uint32_t id : gone) {
    std::erase_if(fonts.database.faces, [&](const SvgFontFace& f) { return f.info.id == id; });
    subtract(fonts.byte_total, fonts.registered[id]);
    fonts.registered.erase(id);
    if (const auto cached = fonts.cache.find(id); cached != fonts.cache.end()) {
      // Loading charged the data's size on top of the registration's, so a 9 MiB font that was
      // also loaded gives back 18 MiB.
      subtract(fonts.byte_total, cached->second.data()->size());
      fonts.cache.erase(cached);
    }
    fonts.failed.erase(id);
    fonts.typographic_extents.erase(id);
    fonts.ascii_coverage.erase(id);
    std::erase_if(fonts.glyph_coverage, [&](const auto& entry) {
      if (entry.first.face != id) return false;
      subtract(fonts.glyph_coverage_bytes, entry.second->bytes.size());
      return true;
    });
  }
  if (!gone.empty()) {
    fonts.fallback_memo.clear();
    fonts.query_memo.clear();
  }
}

std::optional<FontFace> load_canvas_face(CanvasFonts& fonts, std::uint32_t id) {
  if (const auto cached = fonts.cache.find(id); cached != fonts.cache.end()) return cached->second;
  // Nothing is evicted to make room: a full cache refuses new faces, while those already in it are
  // still answered above.
  if (fonts.cache.size() >= kCanvasFaceCache || fonts.failed.contains(id)) return std::nullopt;
  const SvgFontFace* face = fonts.face(id);
  if (face == nullptr) return std::nullopt;
  const std::shared_ptr<const FontData> data = face_bytes(fonts, *face);
  if (!data) return std::nullopt;
  // A mapped file is shared rather than copied, but its length counts all the same.
  const std::uint64_t length = data->size();
  // Not marked as failed, since the face may fit once another font is unregistered.
  if (fonts.byte_total + length > kCanvasFontBytes) return std::nullopt;
  fonts.byte_total += length;
  auto built = FontFace::create(data, face->info.index);
  if (!built) {
    // A face that does not build would otherwise be charged again on every text call until the budget is gone.
    subtract(fonts.byte_total, length);
    fonts.failed.insert(id);
    return std::nullopt;
  }
  fonts.cache.emplace(id, *built);
  return *built;
}

bool face_covers_text(const FontFace& face, std::string_view text) {
  return covers(text, [&](char32_t c) { return face.glyph_for_char(c) != 0; });
}

// Only ASCII may be passed: the mask keeps the index within the table, but byte 0xC1 would share
// the entry of 'A' (0x41).
bool face_covers_ascii(std::array<std::uint8_t, 128>& kept, const FontFace& face, char c) {
  std::uint8_t& known = kept[static_cast<unsigned char>(c) & 0x7f];
  if (known == 0) known = face_covers_text(face, std::string_view(&c, 1)) ? 1 : 2;
  return known == 1;
}

std::optional<std::uint32_t> fallback_face(CanvasFonts& fonts, const std::string& text) {
  if (const auto memo = fonts.fallback_memo.find(text); memo != fonts.fallback_memo.end()) return memo->second;
  std::optional<std::uint32_t> found;
  // The first covering face wins, and registered fonts are appended, so faces already in the
  // database are preferred to them.
  for (const SvgFontFace& face : fonts.database.faces) {
    if (fonts.failed.contains(face.info.id)) continue;
    const std::shared_ptr<const FontData> data = face_bytes(fonts, face);
    if (data && data_covers(*data, face.info.index, text)) {
      found = face.info.id;
      break;
    }
  }
  if (fonts.fallback_memo.size() >= kFallbackMemo) fonts.fallback_memo.clear();
  // A miss is kept too, so text that no face covers doesn't scan every font again.
  fonts.fallback_memo.emplace(text, found);
  return found;
}

}  // namespace zog::draw::canvas2d
