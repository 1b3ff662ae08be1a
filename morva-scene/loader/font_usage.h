// Which declared web fonts a page uses: each styled node asks for a font (its non-generic families in order, its
// weight and style), and a font request survives only when it is the best match of some node's ask, the way a
// browser picks a face: by the order of the families in `font-family`, then by style, then by weight.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/values/keywords.h"
#include "morva-scene/loader/font_faces.h"

namespace morva::css {
struct ComputedStyle;
}
namespace morva::web {
class ViewDocument;
}

namespace morva::scene {

// The font one styled node asks for.
struct FontUsage {
  std::vector<std::string> families;  // lower case, generic families left out, in `font-family` order
  std::uint16_t weight = 400;
  FontStyle style = FontStyle::Normal;

  friend bool operator==(const FontUsage&, const FontUsage&) = default;
};

// The family names of a `font-family` value, each unquoted and lower-cased; generic families ("serif",
// "system-ui" ...) and CSS-wide keywords are left out.
[[nodiscard]] std::vector<std::string> font_family_names(std::string_view value);

// The face style a computed font style asks for.
[[nodiscard]] FontStyle font_style_of(css::FontStyle style);

// What a computed style asks for: none when it names no family a web font could serve. The weight is clamped
// to [100, 900] and rounded.
[[nodiscard]] std::optional<FontUsage> font_usage_of(const css::ComputedStyle& style);

// The rules that are the best match of at least one usage, in their input order, each once. Per usage the best
// rule has the earliest of its families, then the nearest style (italic and oblique stand in for each other
// before normal does), then the nearest weight range; ties keep the earlier rule.
[[nodiscard]] std::vector<FontFaceRule> select_fonts_for_usage(const std::vector<FontFaceRule>& rules,
                                                               std::span<const FontUsage> usages);

// The same filter over the usages of the live document's nodes.
[[nodiscard]] std::vector<FontFaceRule> font_usage_from_document(const web::ViewDocument& document,
                                                                 const std::vector<FontFaceRule>& rules);
// The same filter over the styled nodes of a shown view package.
[[nodiscard]] std::vector<FontFaceRule> font_usage_from_scene(std::span<const css::ComputedStyle* const> styles,
                                                              const std::vector<FontFaceRule>& rules);

}  // namespace morva::scene
