// The system font database: the installed faces, enumerated by fontconfig into a plain table and matched as
// CSS Fonts 4 matches faces (stretch, then style, then weight). Family names compare ASCII case-insensitively.
// Generic families are the families fontconfig picks for serif, sans-serif, monospace, cursive and fantasy.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "zog-text/shaping/font_data.h"

struct _FcConfig;

namespace zog::text {

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };

enum class GenericFontFamily : std::uint8_t { Serif, SansSerif, Cursive, Fantasy, Monospace };

// A family to look for: a family name, or the database's family for a generic kind.
using QueryFamily = std::variant<std::string, GenericFontFamily>;

// One installed face.
struct FaceInfo {
  std::uint32_t id = 0;
  std::string path;
  std::uint32_t index = 0;
  std::vector<std::string> families;
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;
  // CSS font-stretch as a percentage (100 normal).
  float stretch = 100;
};

struct FontQuery {
  std::span<const QueryFamily> families;
  std::uint16_t weight = 400;
  float stretch = 100;
  FontStyle style = FontStyle::Normal;
};

// The faces a family name selects (ASCII case-insensitive), and the metric-compatible aliases of a name.
using FamilyFacesLookup = std::function<std::vector<const FaceInfo*>(std::string_view name)>;
using FamilyAliasLookup = std::function<std::vector<std::string>(const std::string& name)>;

// The match of a query over any list of faces: the best face (CSS Fonts 4: stretch, then style, then weight) of
// the first family in order that has faces, a generic family standing for its name in `generic_names` (in the
// order of `GenericFontFamily`), a name without faces looked up through its aliases.
[[nodiscard]] const FaceInfo* match_font_query(const FontQuery& query, std::span<const std::string, 5> generic_names,
                                               const FamilyFacesLookup& faces_of_family,
                                               const FamilyAliasLookup& aliases);

class FontDatabase {
 public:
  // Enumerates the faces of `config` (a null config gives an empty database). The database keeps a reference
  // to the configuration for the metric-compatible aliases of names it lacks.
  [[nodiscard]] static std::shared_ptr<const FontDatabase> from_config(_FcConfig* config);

  FontDatabase(const FontDatabase&) = delete;
  FontDatabase& operator=(const FontDatabase&) = delete;
  ~FontDatabase();

  [[nodiscard]] const std::vector<FaceInfo>& faces() const { return faces_; }
  // The family name of a generic kind; empty when fontconfig matched nothing.
  [[nodiscard]] const std::string& generic_family(GenericFontFamily generic) const;

  // The best face of the first family (in order) that has faces. A family name without faces is looked up
  // through its metric-compatible aliases only (Arial gives Liberation Sans), never through weak defaults.
  [[nodiscard]] std::optional<FaceInfo> query(const FontQuery& query) const;

  // The metric-compatible aliases fontconfig declares for a family name (Liberation Sans for Arial).
  [[nodiscard]] std::vector<std::string> metric_aliases(const std::string& name) const;

  // The face fontconfig itself chooses for the character `c` at `weight` and `style`: the first of the faces it
  // ranks for such a request whose character map holds `c`. None when no installed face has the character.
  [[nodiscard]] std::optional<FaceInfo> face_for_char(char32_t c, std::uint16_t weight, FontStyle style) const;

  // The bytes of a face's file, mapped read-only once per file while any face holds them.
  [[nodiscard]] morva::base::Result<std::shared_ptr<const FontData>> face_data(const FaceInfo& face) const;

 private:
  FontDatabase() = default;
  [[nodiscard]] std::vector<const FaceInfo*> faces_of_family(std::string_view name) const;

  std::vector<FaceInfo> faces_;
  std::string generic_names_[5];
  _FcConfig* config_ = nullptr;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::vector<std::string>> alias_cache_;
  mutable std::map<std::string, std::weak_ptr<const FontData>> mapped_files_;
};

// The process-wide database of the system's fonts, built on first use from fontconfig's current
// configuration and never changed afterwards.
[[nodiscard]] std::shared_ptr<const FontDatabase> system_font_database();

}  // namespace zog::text
