/*
 * Maps an input's type text to its control kind through a table search, and a tag to its replaced
 * kind through a switch; both are pure lookups without shared state.
 */
#include "morva-web/dom/element_kind.h"

#include <array>
#include <string>
#include <utility>

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::web {

ControlKind control_kind(std::optional<std::string_view> type) {
  if (!type) return ControlKind::Text;
  // Both sides of the comparison must be in lower case: " CheckBox " becomes "checkbox" and
  // matches, and a new table row needs a lower-case name.
  const std::string lowered = base::ascii_lowercase(base::trim_white_space(*type));
  static constexpr std::array<std::pair<std::string_view, ControlKind>, 10> kKinds{{
      {"button", ControlKind::Button},
      {"submit", ControlKind::Button},
      {"reset", ControlKind::Button},
      {"checkbox", ControlKind::Checkbox},
      {"color", ControlKind::Color},
      {"date", ControlKind::DateTime},
      {"file", ControlKind::File},
      {"hidden", ControlKind::Hidden},
      {"radio", ControlKind::Radio},
      {"range", ControlKind::Range},
  }};
  for (const auto& [name, kind] : kKinds) {
    if (lowered == name) return kind;
  }
  return ControlKind::Text;
}

std::optional<ReplacedKind> replaced_kind(TagKind tag) {
  switch (tag) {
    case TagKind::Img: return ReplacedKind::Img;
    case TagKind::Svg: return ReplacedKind::Svg;
    case TagKind::Canvas: return ReplacedKind::Canvas;
    case TagKind::Video: return ReplacedKind::Video;
    case TagKind::Audio: return ReplacedKind::Audio;
    case TagKind::Iframe: return ReplacedKind::Iframe;
    case TagKind::Object: return ReplacedKind::Object;
    case TagKind::Embed: return ReplacedKind::Embed;
    // A new replaced kind needs its own case above; otherwise its tag ends here and
    // ElementKind::hides_its_content returns false for it.
    default: return std::nullopt;
  }
}

}  // namespace morva::web
