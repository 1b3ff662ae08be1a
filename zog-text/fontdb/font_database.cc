/*
 * Lists the fonts fontconfig knows and picks faces from that list for CSS-like queries, single
 * characters and file data. from_config builds the sorted face list first, then settles the five
 * generic family names, which depends on both the list and the alias lookup. Queries then go
 * through match_font_query, which tries families in order and lets best_face choose within one.
 * After construction the face list is only read; mutex_ guards the alias and mapped-file caches,
 * which const methods fill as they go.
 */
#include "zog-text/fontdb/font_database.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "morva-base/text.h"

namespace zog::text {
namespace {

// The larger constant must be tested first: fontconfig's oblique is 110 and its italic 100, so 110
// would pass the italic test too. A slant between the two, such as 105, counts as italic.
FontStyle style_from_slant(int slant) {
  if (slant >= FC_SLANT_OBLIQUE) return FontStyle::Oblique;
  if (slant >= FC_SLANT_ITALIC) return FontStyle::Italic;
  return FontStyle::Normal;
}

// fontconfig has its own weight scale, on which bold is 200 and converts to 700. A negative result
// means the conversion failed and is taken as regular, 400.
std::uint16_t css_weight_from_fc(int fc_weight) {
  const int weight = FcWeightToOpenType(fc_weight);
  return static_cast<std::uint16_t>(std::clamp(weight < 0 ? 400 : weight, 1, 1000));
}

std::string match_family(FcConfig* config, const char* generic) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
  // FcFontMatch needs both substitutions done beforehand: the first applies the configuration's
  // rules, the second fills in the properties still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string family;
  FcChar8* name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    // The name belongs to the matched pattern, so it is copied before that pattern is destroyed.
    // Without a match the result is an empty string.
    family = reinterpret_cast<const char*>(name);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

// CSS Fonts 4, font matching step 4: the closest stretch, then style, then weight, each narrowing the set.
const FaceInfo* best_face(std::vector<const FaceInfo*> candidates, const FontQuery& q) {
  if (candidates.empty()) return nullptr;
  // Finds the lowest rank among the candidates and erases those that rank worse. At least one face
  // has the lowest rank, so the set never becomes empty and front() stays valid for the next step.
  auto narrow = [&](auto rank) {
    auto best = rank(*candidates.front());
    for (const FaceInfo* f : candidates) best = std::min(best, rank(*f));
    std::erase_if(candidates, [&](const FaceInfo* f) { return rank(*f) != best; });
  };
  const float want_stretch = q.stretch;
  // The first tuple member prefers one side, the second the smaller distance. For a wanted 100, a
  // face at 75 ranks (0, 25) and beats one at 110 with (1, 10), although 110 is nearer.
  narrow([&](const FaceInfo& f) {
    if (want_stretch <= 100) {
      return f.stretch <= want_stretch ? std::make_tuple(0, want_stretch - f.stretch)
                                       : std::make_tuple(1, f.stretch - want_stretch);
    }
    return f.stretch >= want_stretch ? std::make_tuple(0, f.stretch - want_stretch)
                                     : std::make_tuple(1, want_stretch - f.stretch);
  });
  narrow([&](const FaceInfo& f) {
    static constexpr int kOrder[3][3] = {
        // rank of Normal, Italic, Oblique for each wanted style
        {0, 2, 1},  // normal: normal, oblique, italic
        {2, 0, 1},  // italic: italic, oblique, normal
        {2, 1, 0},  // oblique: oblique, italic, normal
    };
    // Both styles index the table directly, so FontStyle has to number Normal, Italic and Oblique
    // 0, 1 and 2.
    return kOrder[static_cast<int>(q.style)][static_cast<int>(f.style)];
  });
  const int w = q.weight;
  // For a wanted 400, faces of 500, 300 and 700 rank (0, 100), (1, 100) and (2, 300): heavier up
  // to 500 first, then lighter, then beyond 500. Below 400 lighter faces go first, above 500
  // heavier ones.
  narrow([&](const FaceInfo& f) {
    const int fw = f.weight;
    if (w >= 400 && w <= 500) {
      if (fw >= w && fw <= 500) return std::make_tuple(0, fw - w);
      if (fw < w) return std::make_tuple(1, w - fw);
      return std::make_tuple(2, fw - w);
    }
    if (w < 400) return fw <= w ? std::make_tuple(0, w - fw) : std::make_tuple(1, fw - w);
    return fw >= w ? std::make_tuple(0, fw - w) : std::make_tuple(1, w - fw);
  });
  // Faces still tied here are equal in all three ranks; the first one in the caller's order wins.
  return candidates.front();
}

}  // namespace

std::shared_ptr<const FontDatabase> FontDatabase::from_config(FcConfig* config) {
  std::shared_ptr<FontDatabase> db(new FontDatabase());
  // Without a configuration the database is empty but usable: config_ stays null, which the
  // lookups and the destructor check for.
  if (config == nullptr) return db;
  // The database takes its own reference, so the caller may release its configuration as soon as
  // this returns.
  db->config_ = FcConfigReference(config);

  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      FaceInfo info;
      info.path = reinterpret_cast<const char*>(file);
      int index = 0;
      if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) {
        // The high bits name a named instance of a variable font; the face is the low 16 bits.
        info.index = static_cast<std::uint32_t>(index) & 0xFFFFu;
        // An index of 0x00020001, for example, is instance 2 of face 1 and is left out of the
        // list.
        if ((static_cast<std::uint32_t>(index) >> 16) != 0) continue;
      }
      FcChar8* family = nullptr;
      // A font can carry several family names, often one per language; all are kept so that a
      // query may use whichever it knows.
      for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        info.families.emplace_back(reinterpret_cast<const char*>(family));
      }
      int weight = FC_WEIGHT_REGULAR;
      if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch) info.weight = css_weight_from_fc(weight);
      int slant = FC_SLANT_ROMAN;
      if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch) info.style = style_from_slant(slant);
      int width = FC_WIDTH_NORMAL;
      // fontconfig's width scale is a percentage with 100 as normal, like CSS font-stretch, so no
      // conversion is needed.
      if (FcPatternGetInteger(font, FC_WIDTH, 0, &width) == FcResultMatch) info.stretch = static_cast<float>(width);
      db->faces_.push_back(std::move(info));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // fontconfig lists in no fixed order; sort so that ties resolve the same way on every run.
  std::sort(db->faces_.begin(), db->faces_.end(), [](const FaceInfo& a, const FaceInfo& b) {
    return std::tie(a.path, a.index) < std::tie(b.path, b.index);
  });
  // An id is the face's position in faces_, so ids can only be given out after the sort.
  for (std::size_t i = 0; i < db->faces_.size(); ++i) db->faces_[i].id = static_cast<std::uint32_t>(i);

  // Each generic kind names a family, as the common desktop defaults do; where that family is not installed its
  // metric-compatible stand-in serves (Liberation Sans for Arial), so text measures as it does elsewhere, and
  // only a system with neither falls back to fontconfig's own choice for the generic keyword.
  static constexpr const char* kGenerics[5] = {"serif", "sans-serif", "cursive", "fantasy", "monospace"};
  static constexpr const char* kGenericFamilies[5] = {"Times New Roman", "Arial", "Comic Sans MS", "Impact",
                                                      "Courier New"};
  for (int g = 0; g < 5; ++g) {
    std::string name = kGenericFamilies[g];
    // These lookups already use the object being built: config_ must be set and faces_ filled
    // before this loop.
    if (db->faces_of_family(name).empty()) {
      name.clear();
      for (std::string& alias : db->metric_aliases(kGenericFamilies[g])) {
        if (!db->faces_of_family(alias).empty()) {
          name = std::move(alias);
          break;
        }
      }
    }
    db->generic_names_[g] = name.empty() ? match_family(config, kGenerics[g]) : name;
  }
  return db;
}

FontDatabase::~FontDatabase() {
  // This releases the reference taken in from_config; fontconfig frees the configuration when the
  // last one goes.
  if (config_ != nullptr) FcConfigDestroy(config_);
}

const std::string& FontDatabase::generic_family(GenericFontFamily generic) const {
  return generic_names_[static_cast<int>(generic)];
}

// The pointers refer into faces_ and are valid only while the database lives. They come in id
// order, which is what settles ties in best_face. An empty name finds nothing.
std::vector<const FaceInfo*> FontDatabase::faces_of_family(std::string_view name) const {
  std::vector<const FaceInfo*> found;
  if (name.empty()) return found;
  for (const FaceInfo& face : faces_) {
    for (const std::string& family : face.families) {
      if (morva::base::equals_ignoring_ascii_case(family, name)) {
        found.push_back(&face);
        // One matching name is enough; going on could add the same face twice.
        break;
      }
    }
  }
  return found;
}

std::vector<std::string> FontDatabase::metric_aliases(const std::string& name) const {
  if (config_ == nullptr) return {};
  // The key is lowercased because family names compare without regard to ASCII case, so "Arial"
  // and "arial" share one entry. An empty alias list is cached as well, which spares asking
  // fontconfig again for a name that has none.
  const std::string key = morva::base::ascii_lowercase(name);
  std::lock_guard lock(mutex_);
  if (auto it = alias_cache_.find(key); it != alias_cache_.end()) return it->second;
  std::vector<std::string> aliases;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int n = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, n, &value, &binding) == FcResultMatch; ++n) {
    // An alias declared with binding "same" takes the binding of the name it replaces, which is strong here;
    // weak values are fontconfig's defaults, which must not stop a CSS family list from moving on.
    if (binding == FcValueBindingWeak || value.type != FcTypeString) continue;
    // The string belongs to the pattern and has to be copied before the pattern is destroyed.
    std::string family = reinterpret_cast<const char*>(value.u.s);
    if (!morva::base::equals_ignoring_ascii_case(family, name)) aliases.push_back(std::move(family));
  }
  FcPatternDestroy(pattern);
  alias_cache_.emplace(key, aliases);
  return aliases;
}

// Any face of an earlier family beats a better-fitting face of a later one, since weight, style
// and stretch are compared only within a family. For the list "Helvetica", sans-serif, the aliases
// of Helvetica are tried before the generic name. Generic names get no alias step here. The two
// lookups are passed in, so the matching does not depend on where faces are stored.
const FaceInfo* match_font_query(const FontQuery& query, std::span<const std::string, 5> generic_names,
                                 const FamilyFacesLookup& faces_of_family, const FamilyAliasLookup& aliases) {
  for (const QueryFamily& family : query.families) {
    if (const auto* generic = std::get_if<GenericFontFamily>(&family)) {
      if (const FaceInfo* face = best_face(faces_of_family(generic_names[static_cast<std::size_t>(*generic)]), query)) {
        return face;
      }
      continue;
    }
    const std::string& name = std::get<std::string>(family);
    if (const FaceInfo* face = best_face(faces_of_family(name), query)) return face;
    for (const std::string& alias : aliases(name)) {
      if (const FaceInfo* face = best_face(faces_of_family(alias), query)) return face;
    }
  }
  return nullptr;
}

std::optional<FaceInfo> FontDatabase::query(const FontQuery& query) const {
  const FaceInfo* face = match_font_query(
      query, std::span<const std::string, 5>(generic_names_, 5),
      [this](std::string_view name) { return faces_of_family(name); },
      [this](const std::string& name) { return metric_aliases(name); });
  if (face == nullptr) return std::nullopt;
  // Returns a copy, so the result does not depend on the database's lifetime.
  return *face;
}

std::optional<FaceInfo> FontDatabase::face_for_char(char32_t c, std::uint16_t weight, FontStyle style) const {
  if (config_ == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // The pattern holds its own reference to the set, so this one can be dropped at once.
  FcCharSetDestroy(wanted);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT,
                      style == FontStyle::Italic    ? FC_SLANT_ITALIC
                      : style == FontStyle::Oblique ? FC_SLANT_OBLIQUE
                                                    : FC_SLANT_ROMAN);
  // A character shown as an emoji by default asks for the emoji script (Unicode's "Zsye"), which fontconfig
  // gives to colour emoji faces, ahead of monochrome symbol faces that also have it.
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("und-zsye"));
  }
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so fonts that add no new characters stay in the list. The fonts
  // come closest match first, and the loop below takes the first that has the character and is
  // listed in faces_.
  FcFontSet* ranked = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  std::optional<FaceInfo> found;
  for (int i = 0; ranked != nullptr && i < ranked->nfont && !found; ++i) {
    FcPattern* font = ranked->fonts[i];
    FcCharSet* chars = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || FcCharSetHasChar(chars, c) == FcFalse ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    const std::string_view path = reinterpret_cast<const char*>(file);
    // Only faces the database lists: the face is then one the provider can load like any other.
    const auto listed = std::ranges::find_if(faces_, [&](const FaceInfo& face) {
      // The index is compared whole, without masking: a named instance such as 0x00010000 does not
      // match the listed face 0 of the same file.
      return face.path == path && face.index == static_cast<std::uint32_t>(index);
    });
    // Setting found also ends the loop. The face is copied from faces_, so destroying the ranked
    // set afterwards does not affect it.
    if (listed != faces_.end()) found = *listed;
  }
  if (ranked != nullptr) FcFontSetDestroy(ranked);
  return found;
}

// Files are cached by path, so the faces of one collection file share a mapping. The cache holds
// weak references: a mapping lasts as long as some caller keeps it, and an expired entry is mapped
// again and overwritten. The lock is held while mapping, so two threads cannot map the same file
// at once. A failure is returned without being stored, and the next call tries again.
morva::base::Result<std::shared_ptr<const FontData>> FontDatabase::face_data(const FaceInfo& face) const {
  std::lock_guard lock(mutex_);
  if (auto it = mapped_files_.find(face.path); it != mapped_files_.end()) {
    if (std::shared_ptr<const FontData> data = it->second.lock()) return data;
  }
  auto mapped = FontData::map_file(face.path);
  if (!mapped) return mapped;
  mapped_files_[face.path] = *mapped;
  return mapped;
}

// The database is built on the first call, and the language makes other threads wait for that to
// finish. Later calls return the same object, so fonts installed afterwards do not appear in it.
// If fontconfig cannot load a configuration, the result is an empty database, not a null pointer.
std::shared_ptr<const FontDatabase> system_font_database() {
  static const std::shared_ptr<const FontDatabase> db = [] {
    FcConfig* config = FcInitLoadConfigAndFonts();
    auto built = FontDatabase::from_config(config);
    if (config != nullptr) FcConfigDestroy(config);
    return built;
  }();
  return db;
}

}  // namespace zog::text
